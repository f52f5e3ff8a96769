#pragma once
// Figures the native benchmarks print beside their timings: the machine's
// load, so a slow run on a busy machine can be told from a slow program.
#include <cstdio>

namespace quorvane::bench {

// The one-minute load average, or -1 where /proc/loadavg cannot be read.
inline double load_average() {
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

}  // namespace quorvane::bench
