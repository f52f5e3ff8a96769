/*
 * Turns a clock reading into whole milliseconds since the epoch and such a value into decimal
 * text. now_ms passes read_clock's reading to timestamp_of, which refuses a negative one. With the
 * simulated device built in, an atomic function pointer can stand in for the system clock on all
 * threads.
 */
#include "hardware_client/measurements/time_since_epoch.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iostream>

#include "hardware_client/scan_thread_failure.hpp"

namespace quorvane::hardware_client {
namespace {

#if defined(QUORVANE_SIMULATED_DEVICE)
std::atomic<testing::ClockSource> clock_source{nullptr};

std::chrono::system_clock::time_point read_clock() {
    const testing::ClockSource source = clock_source.load();
    return source != nullptr ? source() : std::chrono::system_clock::now();
}
#else
std::chrono::system_clock::time_point read_clock() {
    return std::chrono::system_clock::now();
}
#endif

}  // namespace

// Peels off digits from the lowest up and then reverses them: 1203 is collected as "3021". Zero
// needs its own branch, since the loop would leave the text empty.
std::string timestamp_to_decimal(TimestampMs value) {
    if (value == 0) {
        return "0";
    }
    std::string digits;
    while (value != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

TimestampMs timestamp_of(std::chrono::system_clock::time_point reading) {
    const auto since_epoch = reading.time_since_epoch();
    // A negative count would wrap to a huge value in the unsigned casts below.
    if (since_epoch < std::chrono::system_clock::duration::zero()) {
        const auto behind = std::chrono::duration_cast<std::chrono::nanoseconds>(-since_epoch);
        std::cerr << "Error calculating timestamp for measurement sample: SystemTimeError("
                  << behind.count() << "ns)\n";
        throw ScanThreadFailure("Error calculating timestamp for measurement sample");
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    // Only the part below one second is left here: 1.2345 s gives 1 and 234500000 ns, so 1 * 1000
    // + 234 = 1234, rounded down.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    return static_cast<TimestampMs>(static_cast<std::uint64_t>(seconds.count())) * 1000U +
           static_cast<TimestampMs>(static_cast<std::uint64_t>(nanos.count()) / 1'000'000U);
}

TimestampMs now_ms() {
    return timestamp_of(read_clock());
}

#if defined(QUORVANE_SIMULATED_DEVICE)
namespace testing {
// The exchange keeps the source it displaces, so nested clocks must end in reverse order to
// restore the right one.
ScopedClock::ScopedClock(ClockSource source) : previous_(clock_source.exchange(source)) {}
ScopedClock::~ScopedClock() {
    clock_source.store(previous_);
}
}  // namespace testing
#endif

}  // namespace quorvane::hardware_client
