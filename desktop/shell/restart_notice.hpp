#pragma once
// The words of the notice shown after the web process ended and the
// application was loaded again. The page that held the session is gone, so the
// notice claims kept only what is on disk now, and names what cannot have been.
#include <cstddef>
#include <optional>
#include <string>

namespace quorvane::shell {

// `kept`: how many kept records of scans wait on this computer; nothing when
// the folder could not be read.
std::string restart_notice_text(std::optional<std::size_t> kept);

}  // namespace quorvane::shell
