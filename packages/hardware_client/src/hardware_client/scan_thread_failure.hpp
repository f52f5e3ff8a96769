#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::hardware_client {

// A failure that no result value of the hardware client can report (a clock
// before the Unix epoch, a USB write that moved fewer than 64 bytes, a sample
// index beyond 8 bits, a configuration the device refuses, a data matrix built
// against its rules). It ends the scan thread, never the process: the thread's
// boundary catches it, releases the device and answers "Scan thread failed!".
class ScanThreadFailure : public std::runtime_error {
  public:
    explicit ScanThreadFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quorvane::hardware_client
