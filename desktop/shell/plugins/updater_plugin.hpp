#pragma once
// Self-update: asks the release server whether a newer version exists and
// downloads it only when its signature verifies against the configured key.
// Installing is Windows-installer work and is refused on this platform.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "../app.hpp"

namespace quorvane::shell {

struct HttpResponse {
    unsigned status = 0;
    std::string body;
};
using HttpGet = std::function<Result<HttpResponse>(const std::string& url)>;

// Settings: {"endpoints": [url...], "pubkey": base64 key text,
// "windows": {"installMode": "passive" | "basicUi" | "quiet"}}.
// `get` defaults to an HTTPS client. Fails when the settings are malformed.
Result<std::unique_ptr<Plugin>> make_updater_plugin(const nlohmann::json& settings,
                                                    HttpGet get = {});

// The endpoint with {{target}}, {{arch}} and {{current_version}} filled in.
std::string fill_endpoint(std::string endpoint, const std::string& version);

}  // namespace quorvane::shell
