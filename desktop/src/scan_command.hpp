#pragma once
// The application's one native command: a scan on the Kestrin device.
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "app.hpp"

namespace quorvane {

// The scan as JSON, or the message the page's promise is rejected with.
using ScanAnswer = std::variant<nlohmann::json, std::string>;

// Progress reports go to the page as "scan_progress" events through
// appHandle.emit(), which may be called from the scan's own threads.
ScanAnswer run_kestrin_usb_test(shell::App& appHandle);

}  // namespace quorvane
