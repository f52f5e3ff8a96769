// Memory that is about to be filled whole (a file read into it) is asked of
// the kernel in one call rather than one fault at a time as the writes reach
// each page: in a virtual machine each fault costs several microseconds, some
// 30 ms for every 64 MiB. Nothing is lost when the call is refused; the pages
// are then made as they are first written.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace quorvane::shell {

inline void make_pages(char* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace quorvane::shell
