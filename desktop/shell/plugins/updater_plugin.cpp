#include "updater_plugin.hpp"

#include <libsoup/soup.h>

#include <mutex>
#include <optional>

#include "../command_table.hpp"
#include "minisign.hpp"

namespace quorvane::shell {

using nlohmann::json;

namespace {

#if defined(__x86_64__)
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#else
constexpr const char* kArch = "unknown";
#endif

struct Update {
    std::string version;
    std::string url;
    std::string signature;
    json answer;
};

class UpdaterPlugin : public CommandTablePlugin {
  public:
    UpdaterPlugin(std::vector<std::string> endpoints, minisign::PublicKey key, HttpGet get,
                  std::size_t max_download_bytes)
        : CommandTablePlugin("updater"),
          endpoints_(std::move(endpoints)),
          key_(key),
          get_(std::move(get)),
          max_download_bytes_(max_download_bytes) {
        constexpr bool worker = true;
        add(
            "check", [this](const json&, App& app) { return check(app); }, worker);
        add(
            "download", [this](const json&, App&) { return download(); }, worker);
        add(
            "download_and_install",
            [this](const json&, App&) {
                download();
                return install();
            },
            worker);
        add("install", [this](const json&, App&) { return install(); });
    }

  private:
    json check(App& app) {
        const auto& current = app.context().package.version;
        std::string last_error = "no update endpoint configured";
        for (const auto& endpoint : endpoints_) {
            auto response =
                get_(fill_endpoint(endpoint, current.to_string()), kMaxUpdateManifestBytes);
            if (response && response.value().body.size() > kMaxUpdateManifestBytes)
                response = Error{"update endpoint answered more than " +
                                 std::to_string(kMaxUpdateManifestBytes) + " bytes"};
            if (!response) {
                last_error = response.error();
                continue;
            }
            if (response.value().status == 204)
                return remember(std::nullopt);
            if (response.value().status != 200) {
                last_error =
                    "update endpoint answered status " + std::to_string(response.value().status);
                continue;
            }
            const auto manifest = json::parse(response.value().body, nullptr, false);
            if (!manifest.is_object() || !manifest.value("version", json()).is_string() ||
                !manifest.value("url", json()).is_string() ||
                !manifest.value("signature", json()).is_string()) {
                last_error = "update endpoint answered a malformed manifest";
                continue;
            }
            std::string version_text = manifest.at("version").get<std::string>();
            if (version_text.starts_with("v"))
                version_text.erase(0, 1);
            auto version = SemanticVersion::parse(version_text);
            if (!version) {
                last_error = "update manifest has an invalid version";
                continue;
            }
            const auto& v = version.value();
            const bool newer = std::tie(v.major, v.minor, v.patch) >
                               std::tie(current.major, current.minor, current.patch);
            if (!newer)
                return remember(std::nullopt);
            Update update{v.to_string(), manifest.at("url").get<std::string>(),
                          manifest.at("signature").get<std::string>(),
                          json{{"available", true},
                               {"version", v.to_string()},
                               {"current_version", current.to_string()},
                               {"notes", manifest.value("notes", json())},
                               {"date", manifest.value("pub_date", json())}}};
            return remember(std::move(update));
        }
        throw CommandError(last_error);
    }

    json remember(std::optional<Update> update) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(update);
        downloaded_.reset();
        return pending_ ? pending_->answer : json(nullptr);
    }

    json download() {
        std::optional<Update> update;
        {
            std::lock_guard lock(mutex_);
            update = pending_;
        }
        if (!update)
            throw CommandError("no update available: check for one first");
        auto response = get_(update->url, max_download_bytes_);
        if (!response)
            throw CommandError(response.error());
        if (response.value().body.size() > max_download_bytes_) {
            throw CommandError("update download exceeds " + std::to_string(max_download_bytes_) +
                               " bytes");
        }
        if (response.value().status != 200) {
            throw CommandError("download answered status " +
                               std::to_string(response.value().status));
        }
        if (auto status = minisign::verify(key_, response.value().body, update->signature);
            !status) {
            throw CommandError("update rejected: " + status.error());
        }
        std::lock_guard lock(mutex_);
        downloaded_ = std::move(response.value().body);
        return json{{"version", update->version}, {"size", downloaded_->size()}};
    }

    json install() { throw CommandError("Installing updates is not supported on this platform"); }

    std::vector<std::string> endpoints_;
    minisign::PublicKey key_;
    HttpGet get_;
    std::size_t max_download_bytes_;
    std::mutex mutex_;
    std::optional<Update> pending_;
    std::optional<std::string> downloaded_;
};

}  // namespace

Result<HttpResponse> http_get(const std::string& url, std::size_t max_bytes) {
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (message == nullptr) {
        g_object_unref(session);
        return Error{"invalid address " + url};
    }
    const std::string too_large =
        "answer from " + url + " exceeds " + std::to_string(max_bytes) + " bytes";
    GError* error = nullptr;
    Result<HttpResponse> result = Error{"request failed"};
    GInputStream* stream = soup_session_send(session, message, nullptr, &error);
    if (stream == nullptr) {
        result = Error{std::string("request to ") + url +
                       " failed: " + (error ? error->message : "unknown error")};
    } else {
        const goffset declared =
            soup_message_headers_get_content_length(soup_message_get_response_headers(message));
        std::string body;
        bool failed = false;
        if (declared > 0 && static_cast<std::uint64_t>(declared) > max_bytes) {
            result = Error{too_large};
            failed = true;
        }
        char buffer[64 * 1024];
        while (!failed) {
            const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
            if (n < 0) {
                result = Error{std::string("request to ") + url +
                               " failed: " + (error ? error->message : "unknown error")};
                failed = true;
            } else if (n == 0) {
                break;
            } else if (body.size() + static_cast<std::size_t>(n) > max_bytes) {
                // Stops reading: the rest never reaches memory.
                result = Error{too_large};
                failed = true;
            } else {
                body.append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (!failed)
            result = HttpResponse{soup_message_get_status(message), std::move(body)};
        g_input_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
    }
    g_clear_error(&error);
    g_object_unref(message);
    g_object_unref(session);
    return result;
}

std::string fill_endpoint(std::string endpoint, const std::string& version) {
    const std::pair<std::string, std::string> fills[] = {
        {"{{target}}", "linux"}, {"{{arch}}", kArch}, {"{{current_version}}", version}};
    for (const auto& [placeholder, value] : fills) {
        for (auto at = endpoint.find(placeholder); at != std::string::npos;
             at = endpoint.find(placeholder, at)) {
            endpoint.replace(at, placeholder.size(), value);
            at += value.size();
        }
    }
    return endpoint;
}

Result<std::unique_ptr<Plugin>> make_updater_plugin(const json& settings, HttpGet get,
                                                    std::size_t max_download_bytes) {
    if (!settings.is_object())
        return Error{"updater settings must be an object"};
    const auto endpoints = settings.value("endpoints", json());
    if (!endpoints.is_array() || endpoints.empty())
        return Error{"updater endpoints must be a non-empty list"};
    std::vector<std::string> urls;
    for (const auto& e : endpoints) {
        if (!e.is_string() || !e.get<std::string>().starts_with("https://")) {
            return Error{"updater endpoints must be HTTPS addresses"};
        }
        urls.push_back(e.get<std::string>());
    }
    const auto pubkey = settings.value("pubkey", json());
    if (!pubkey.is_string())
        return Error{"updater pubkey missing"};
    const auto key_text = minisign::base64_decode(pubkey.get<std::string>());
    if (!key_text)
        return Error{"updater pubkey is not base64"};
    auto key = minisign::parse_public_key(*key_text);
    if (!key)
        return Error{"updater pubkey: " + key.error()};
    const auto mode =
        settings.value("windows", json::object()).value("installMode", std::string("passive"));
    if (mode != "passive" && mode != "basicUi" && mode != "quiet")
        return Error{"unknown install mode " + mode};
    return std::unique_ptr<Plugin>(std::make_unique<UpdaterPlugin>(
        std::move(urls), key.value(), get ? std::move(get) : HttpGet(http_get),
        max_download_bytes));
}

}  // namespace quorvane::shell
