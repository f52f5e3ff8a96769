#pragma once
// Self-update: asks the release server whether a newer version exists and
// downloads it only when its signature verifies against the configured key.
// Installing is Windows-installer work and is refused on this platform.
#include <chrono>
#include <cstddef>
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
// How long a request may take: to connect (TLS included), between two
// arrivals of anything from the server, and from start to the last byte. A
// server that never answers, or answers a byte at a time, ends the request
// instead of holding it for good.
struct HttpLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;
};
inline constexpr HttpLimits kUpdateCheckLimits{std::chrono::seconds(15), std::chrono::seconds(30),
                                               std::chrono::seconds(60)};
// A whole package over a slow clinic line, at some 300 kB/s.
inline constexpr HttpLimits kUpdateDownloadLimits{
    std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::minutes(30)};

// Fetches the address, refusing an answer of more than `max_bytes` bytes or
// one that takes longer than `limits` allow.
using HttpGet = std::function<Result<HttpResponse>(const std::string& url, std::size_t max_bytes,
                                                   const HttpLimits& limits)>;

// What a download may weigh: it is kept in memory until it is installed.
inline constexpr std::size_t kMaxUpdateDownloadBytes = std::size_t{512} << 20U;
// What the update check's answer may weigh.
inline constexpr std::size_t kMaxUpdateManifestBytes = std::size_t{1} << 20U;

// The HTTPS client: reads the answer as it arrives and stops, with an error,
// as soon as it grows past `max_bytes` or a limit of `limits` runs out
// ("request to {url} timed out: ...", saying which).
Result<HttpResponse> http_get(const std::string& url, std::size_t max_bytes,
                              const HttpLimits& limits);

// Settings: {"endpoints": [url...], "pubkey": base64 key text,
// "windows": {"installMode": "passive" | "basicUi" | "quiet"}}.
// `get` defaults to http_get. A download larger than `max_download_bytes` is
// refused. Fails when the settings are malformed.
Result<std::unique_ptr<Plugin>> make_updater_plugin(
    const nlohmann::json& settings, HttpGet get = {},
    std::size_t max_download_bytes = kMaxUpdateDownloadBytes);

// The endpoint with {{target}}, {{arch}} and {{current_version}} filled in.
std::string fill_endpoint(std::string endpoint, const std::string& version);

}  // namespace quorvane::shell
