#pragma once

#include <chrono>
#include <string>

namespace quorvane::hardware_client {

// Milliseconds since the Unix epoch. 128 bits wide because that is what the
// progress report carries; any real clock fits in 64.
__extension__ using TimestampMs = unsigned __int128;

// Decimal text of a timestamp, all 128 bits of it.
std::string timestamp_to_decimal(TimestampMs value);

// Reads the system clock: whole seconds x 1000 plus the sub-second part in
// whole milliseconds. A clock before the epoch writes its line on standard
// error and throws ScanThreadFailure.
TimestampMs now_ms();

// Same arithmetic for a given clock reading.
TimestampMs timestamp_of(std::chrono::system_clock::time_point reading);

#if defined(QUORVANE_SIMULATED_DEVICE)
// Test builds only: a release build reads the system clock and nothing else.
namespace testing {
using ClockSource = std::chrono::system_clock::time_point (*)();

// Replaces the clock that now_ms reads for as long as it lives, so a test can
// put the clock before the epoch in the middle of a scan.
class ScopedClock {
  public:
    explicit ScopedClock(ClockSource source);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    ClockSource previous_;
};
}  // namespace testing
#endif

}  // namespace quorvane::hardware_client
