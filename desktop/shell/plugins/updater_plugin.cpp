/*
 * Finds, fetches and verifies updates in two steps that share state. A check asks the endpoints in
 * turn and remembers the first usable offer; a download fetches that offer, verifies its signature
 * and signed file name, and keeps the bytes in memory, so it fails unless a check found something
 * first. Requests go through a replaceable HttpGet, by default a blocking libsoup client whose
 * time limits are enforced by a second thread that cancels it. The factory validates the settings
 * before a plugin exists.
 */
#include "updater_plugin.hpp"

#include <libsoup/soup.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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

// The file name in a trusted comment ("timestamp:... file:<name> ..."; the
// fields are separated by tabs, or blanks in hand-written comments).
std::string signed_file_name(const std::string& comment) {
    // One tab anywhere makes tabs the only separator, so a file name with blanks survives:
    // "timestamp:1", a tab and "file:a b.gz" give "a b.gz". With blanks as separator the name
    // would end at "a".
    const char separator = comment.find('\t') != std::string::npos ? '\t' : ' ';
    std::size_t start = 0;
    // After the last field `start` becomes size() + 1, which ends the loop; a comment without a
    // file field yields an empty name.
    while (start <= comment.size()) {
        auto end = comment.find(separator, start);
        if (end == std::string::npos)
            end = comment.size();
        const std::string_view field(comment.data() + start, end - start);
        if (field.starts_with("file:"))
            return std::string(field.substr(5));
        start = end + 1;
    }
    return {};
}

// This machine's architecture as release packages name it.
#if defined(__x86_64__)
constexpr std::string_view kPackageArchitectures[] = {"amd64", "x86_64"};
#elif defined(__aarch64__)
constexpr std::string_view kPackageArchitectures[] = {"arm64", "aarch64"};
#else
constexpr std::string_view kPackageArchitectures[] = {kArch};
#endif

// OtherVersion also covers a missing file name, another product's name and a name of another
// shape; OtherArchitecture is reached only once product and version agree.
enum class SignedFor { Match, OtherVersion, OtherArchitecture };

// What the signed file name, "<product>_<version>_<architecture>.<kind>"
// ("quorvane_0.31.0_amd64.AppImage.tar.gz"), says the package is: the
// announced version whole (0.31.0-rc.1 and 0.31.01 are not 0.31.0), built for
// this machine's architecture.
SignedFor signed_for(const std::string& comment, const std::string& product,
                     const std::string& version) {
    // For "quorvane_0.31.0_amd64.AppImage.tar.gz" the prefix is 9 characters long and the next
    // underscore is at 15, so characters 9 to 14, "0.31.0", are compared whole. A name shorter
    // than the prefix finds no underscore and is turned away before substr could throw.
    const std::string name = signed_file_name(comment);
    const std::string prefix = product + "_";
    const auto version_end = name.find('_', prefix.size());
    if (!name.starts_with(prefix) || version_end == std::string::npos ||
        std::string_view(name).substr(prefix.size(), version_end - prefix.size()) != version)
        return SignedFor::OtherVersion;
    const auto architecture = std::string_view(name).substr(version_end + 1);
    for (const auto known : kPackageArchitectures) {
        // The dot must follow the architecture directly: "amd64.AppImage" matches,
        // "amd64v3.AppImage" does not. The size test keeps the index inside the view.
        if (architecture.starts_with(known) && architecture.size() > known.size() &&
            architecture[known.size()] == '.')
            return SignedFor::Match;
    }
    return SignedFor::OtherArchitecture;
}

// What a check hands on to a later download. `signature` is still the manifest's text, not yet
// verified, and `answer` is the JSON the check command returns.
struct Update {
    std::string product;
    std::string version;
    std::string url;
    std::string signature;
    json answer;
};

// The endpoints, key, getter and size limit are not changed after construction; what a check or
// download leaves behind is guarded by mutex_. The commands that use the network are registered
// with the worker flag, install is not.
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
                // download() throws on any failure, so install() is reached only with a verified
                // package in downloaded_.
                download();
                return install();
            },
            worker);
        add("install", [this](const json&, App&) { return install(); });
    }

  private:
    // Endpoints are tried in order and the first conclusive answer ends the search: status 204, a
    // version that is not newer, or a valid offer. Other outcomes set last_error and move on, so
    // the error thrown at the end is the last endpoint's. In that case remember() has not run and
    // an earlier offer stays pending.
    json check(App& app) {
        const auto& current = app.context().package.version;
        std::string last_error = "no update endpoint configured";
        for (const auto& endpoint : endpoints_) {
            auto response = get_(fill_endpoint(endpoint, current.to_string()),
                                 kMaxUpdateManifestBytes, kUpdateCheckLimits);
            // The getter can be supplied by the caller, so the size limit is tested here too and
            // not left to it alone.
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
            // With exceptions switched off, bad JSON gives a discarded value, which is not an
            // object. The object test must come first because value() throws on any other type; a
            // missing field reads as null and fails is_string().
            const auto manifest = json::parse(response.value().body, nullptr, false);
            if (!manifest.is_object() || !manifest.value("version", json()).is_string() ||
                !manifest.value("url", json()).is_string() ||
                !manifest.value("signature", json()).is_string()) {
                last_error = "update endpoint answered a malformed manifest";
                continue;
            }
            // A tag-style "v0.31.0" is read as 0.31.0. The parsed version's own text, without the
            // "v", is what the signed file name has to contain later.
            std::string version_text = manifest.at("version").get<std::string>();
            if (version_text.starts_with("v"))
                version_text.erase(0, 1);
            auto version = SemanticVersion::parse(version_text);
            if (!version) {
                last_error = "update manifest has an invalid version";
                continue;
            }
            // The signature proves who made the package, not how it travelled;
            // a plain address would still show anyone on the way what is
            // installed, and let them hold it back.
            if (!manifest.at("url").get<std::string>().starts_with("https://")) {
                last_error = "update manifest names a package address that is not HTTPS";
                continue;
            }
            const auto& v = version.value();
            // The tuples compare major first, then minor, then patch: 0.31.0 is newer than 0.30.9,
            // and equal numbers are not newer.
            const bool newer = std::tie(v.major, v.minor, v.patch) >
                               std::tie(current.major, current.minor, current.patch);
            if (!newer)
                return remember(std::nullopt);
            Update update{app.context().package.name, v.to_string(),
                          manifest.at("url").get<std::string>(),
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

    // Offer and downloaded bytes change under one lock, so a package from an earlier check cannot
    // stay next to a new offer. Passing nullopt clears both and answers null.
    json remember(std::optional<Update> update) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(update);
        downloaded_.reset();
        return pending_ ? pending_->answer : json(nullptr);
    }

    // The order matters: size and status are tested before the signature, the signature before its
    // comment is used, and downloaded_ is written last. A failure at any step throws and leaves
    // downloaded_ as it was.
    json download() {
        std::optional<Update> update;
        {
            std::lock_guard lock(mutex_);
            // Working on a copy lets the transfer, which may take up to 30 minutes, run without
            // holding mutex_; a check made meanwhile does not wait for it.
            update = pending_;
        }
        if (!update)
            throw CommandError("no update available: check for one first");
        auto response = get_(update->url, max_download_bytes_, kUpdateDownloadLimits);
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
        const auto comment = minisign::verify(key_, response.value().body, update->signature);
        if (!comment)
            throw CommandError("update rejected: " + comment.error());
        // Every package the release key ever signed verifies; only the signed
        // comment ties this one to the version announced and to this machine,
        // so an old package, a pre-release or another architecture's cannot be
        // handed out as the new one.
        switch (signed_for(comment.value(), update->product, update->version)) {
            case SignedFor::Match:
                break;
            case SignedFor::OtherVersion:
                throw CommandError("update rejected: the package was signed as \"" +
                                   comment.value() + "\", not as version " + update->version);
            case SignedFor::OtherArchitecture:
                throw CommandError("update rejected: the package was signed as \"" +
                                   comment.value() + "\", not for this computer's architecture (" +
                                   std::string(kPackageArchitectures[0]) + ")");
        }
        std::lock_guard lock(mutex_);
        // The body is moved to avoid a second copy of a package that may weigh 512 MiB, so the
        // size is read from downloaded_ afterwards.
        downloaded_ = std::move(response.value().body);
        return json{{"version", update->version}, {"size", downloaded_->size()}};
    }

    // Returns json only so that the command handlers can return its result; it always throws.
    json install() { throw CommandError("Installing updates is not supported on this platform"); }

    std::vector<std::string> endpoints_;
    minisign::PublicKey key_;
    HttpGet get_;
    std::size_t max_download_bytes_;
    // Guards pending_ and downloaded_, and is not held during requests or signature checks.
    std::mutex mutex_;
    std::optional<Update> pending_;
    std::optional<std::string> downloaded_;
};

}  // namespace

namespace {

// Whole seconds are shortened: 15000 ms becomes "15 s", 1500 ms stays "1500 ms".
std::string duration_text(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Watches one request from a thread of its own and cancels it once a limit
// has run out; the request's own reads may each block, so they cannot be
// trusted to look at the clock themselves.
class RequestWatch {
  public:
    using Clock = std::chrono::steady_clock;

    RequestWatch(GCancellable* cancellable, const HttpLimits& limits)
        : cancellable_(cancellable), limits_(limits), start_(Clock::now()) {
        // Set before the thread starts, because run() reads it in its first round.
        last_arrival_ = start_.time_since_epoch().count();
        thread_ = std::thread([this] { run(); });
    }
    // The flag is set under the mutex so the watching thread cannot miss it between its test and
    // its wait. The lock is released before join(), since the thread needs the mutex to wake up
    // and leave.
    ~RequestWatch() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // The watch now sleeps until the idle limit, which may come before the
    // connect limit it was sleeping towards.
    void connected() {
        // The arrival is recorded before connected_ is set. In the other order run() could measure
        // the idle limit from the start of the request and count connecting time as silence.
        arrived();
        {
            std::lock_guard lock(mutex_);
            connected_ = true;
        }
        wake_.notify_one();
    }
    // Neither locks nor wakes the thread: an arrival only moves the idle deadline later, and run()
    // works out the new one when it wakes at the old.
    void arrived() { last_arrival_ = Clock::now().time_since_epoch().count(); }

    // Which limit ran out, once one has.
    std::optional<std::string> expired() {
        std::lock_guard lock(mutex_);
        return reason_;
    }

  private:
    // Each round recomputes both deadlines. With a 30 s idle limit and data at 10 s it sleeps
    // until 40 s; if more came at 25 s, it finds the deadline now at 55 s and sleeps again. The
    // total limit is tested first and so names the reason when both have passed.
    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const auto now = Clock::now();
            const Clock::time_point last_arrival{Clock::duration(last_arrival_.load())};
            const auto total_end = start_ + limits_.total;
            const auto phase_end =
                connected_ ? last_arrival + limits_.idle : start_ + limits_.connect;
            if (now >= total_end) {
                reason_ = "no complete answer within " + duration_text(limits_.total);
            } else if (now >= phase_end) {
                reason_ = connected_ ? "nothing received for " + duration_text(limits_.idle)
                                     : "no connection within " + duration_text(limits_.connect);
            }
            if (reason_) {
                // The reason is stored before the cancel, so a request that fails because of it
                // finds the reason in expired().
                g_cancellable_cancel(cancellable_);
                return;
            }
            // Waiting releases the mutex, which lets connected(), expired() and the destructor in.
            // A spurious wake-up costs just one more round.
            wake_.wait_until(lock, std::min(total_end, phase_end));
        }
    }

    GCancellable* cancellable_;
    HttpLimits limits_;
    Clock::time_point start_;
    // Clock ticks since the epoch, as a plain number that can be atomic: the requesting thread
    // writes it while the watch reads it.
    std::atomic<Clock::rep> last_arrival_;
    bool connected_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::string> reason_;
    std::thread thread_;
};

// Handed to the signal handler by address, so it must outlive the connection to that signal. `tls`
// comes from the address first requested.
struct ConnectionWatch {
    RequestWatch* watch;
    bool tls;
};

// The connection is usable: connected, and for HTTPS past the TLS handshake.
void on_network_event(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer data) {
    const auto* connection = static_cast<const ConnectionWatch*>(data);
    // For HTTPS a finished TCP connection is not enough, as the handshake may still hang; the
    // connect limit goes on running until it is done. Several of these events can occur in one
    // request, and a repeated connected() merely counts as another arrival.
    const bool usable = event == G_SOCKET_CLIENT_COMPLETE ||
                        event == G_SOCKET_CLIENT_TLS_HANDSHAKED ||
                        (event == G_SOCKET_CLIENT_CONNECTED && !connection->tls);
    if (usable)
        connection->watch->connected();
}

// Update files come over HTTPS only: a redirect may lead to another HTTPS
// address (a download host of the release server's choosing), never to one
// that is not HTTPS. The check runs before the redirected request is sent.
struct RedirectGuard {
    GCancellable* cancellable;
    std::optional<std::string> refused;
};

// libsoup emits this signal when it is about to send the message again, with the new address
// already set. A restart that stays on HTTPS passes.
void on_restarted(SoupMessage* message, gpointer data) {
    auto* guard = static_cast<RedirectGuard*>(data);
    GUri* uri = soup_message_get_uri(message);
    if (uri != nullptr && g_strcmp0(g_uri_get_scheme(uri), "https") == 0)
        return;
    char* text = uri != nullptr ? g_uri_to_string(uri) : nullptr;
    // Recorded before the cancel, so the failure message can name the refused address instead of a
    // bare cancellation.
    guard->refused = text != nullptr ? text : "an unknown address";
    g_free(text);
    g_cancellable_cancel(guard->cancellable);
}

}  // namespace

// Blocks until the answer is complete or has failed. Any status counts as a result, a 404 as much
// as a 200, so callers must test it; an Error means there was no complete answer within the
// limits.
Result<HttpResponse> http_get(const std::string& url, std::size_t max_bytes,
                              const HttpLimits& limits) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (message == nullptr)
        return Error{"invalid address " + url};
    SoupSession* session = soup_session_new();
    GCancellable* cancellable = g_cancellable_new();
    const std::string too_large =
        "answer from " + url + " exceeds " + std::to_string(max_bytes) + " bytes";
    Result<HttpResponse> result = Error{"request failed"};
    GError* error = nullptr;
    {
        // The inner block ends the watch, and joins its thread, before the cancellable it uses is
        // released below.
        RequestWatch watch(cancellable, limits);
        ConnectionWatch connection{&watch, url.starts_with("https://")};
        RedirectGuard redirects{cancellable, std::nullopt};
        g_signal_connect(message, "network-event", G_CALLBACK(on_network_event), &connection);
        g_signal_connect(message, "restarted", G_CALLBACK(on_restarted), &redirects);
        // A refused redirect and an expired limit both surface from GLib as a cancelled operation,
        // so those two causes are looked up before the GError's own text is used.
        const auto failure = [&](GError* cause) {
            if (redirects.refused)
                return Error{"request to " + url + " was redirected to " + *redirects.refused +
                             ", which is not HTTPS"};
            if (auto reason = watch.expired())
                return Error{"request to " + url + " timed out: " + *reason};
            return Error{"request to " + url +
                         " failed: " + (cause != nullptr ? cause->message : "unknown error")};
        };
        GInputStream* stream = soup_session_send(session, message, cancellable, &error);
        if (stream == nullptr) {
            result = failure(error);
        } else {
            watch.arrived();
            // A declared length over the limit fails before any of the body is read. It is 0 when
            // the server declares none, and then the count in the read loop decides.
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
                // Each read brings at most 64 KiB and is counted before it is appended. A body of
                // exactly max_bytes passes; with a limit of 1 MiB, sixteen full reads fit and one
                // further byte fails.
                const gssize n =
                    g_input_stream_read(stream, buffer, sizeof buffer, cancellable, &error);
                if (n < 0) {
                    result = failure(error);
                    failed = true;
                } else if (n == 0) {
                    break;
                } else if (body.size() + static_cast<std::size_t>(n) > max_bytes) {
                    // Stops reading: the rest never reaches memory.
                    result = Error{too_large};
                    failed = true;
                } else {
                    watch.arrived();
                    body.append(buffer, static_cast<std::size_t>(n));
                }
            }
            if (!failed)
                result = HttpResponse{soup_message_get_status(message), std::move(body)};
            g_input_stream_close(stream, nullptr, nullptr);
            g_object_unref(stream);
        }
        // Both handlers hold pointers to locals of this block, while the message lives on after
        // it, so they are disconnected first.
        g_signal_handlers_disconnect_by_data(message, &connection);
        g_signal_handlers_disconnect_by_data(message, &redirects);
    }
    g_clear_error(&error);
    g_object_unref(cancellable);
    g_object_unref(message);
    g_object_unref(session);
    return result;
}

// On x86_64 with version 0.30.0, "{{target}}/{{arch}}/{{current_version}}" becomes
// "linux/x86_64/0.30.0". Repeated placeholders are all filled, and text without any comes back
// unchanged.
std::string fill_endpoint(std::string endpoint, const std::string& version) {
    const std::pair<std::string, std::string> fills[] = {
        {"{{target}}", "linux"}, {"{{arch}}", kArch}, {"{{current_version}}", version}};
    for (const auto& [placeholder, value] : fills) {
        for (auto at = endpoint.find(placeholder); at != std::string::npos;
             at = endpoint.find(placeholder, at)) {
            endpoint.replace(at, placeholder.size(), value);
            // Searching goes on behind the inserted value, so a value that contains its own
            // placeholder cannot loop forever.
            at += value.size();
        }
    }
    return endpoint;
}

Result<std::unique_ptr<Plugin>> make_updater_plugin(const json& settings, HttpGet get,
                                                    std::size_t max_download_bytes) {
    // Comes first because value() throws on anything but an object.
    if (!settings.is_object())
        return Error{"updater settings must be an object"};
    const auto endpoints = settings.value("endpoints", json());
    if (!endpoints.is_array() || endpoints.empty())
        return Error{"updater endpoints must be a non-empty list"};
    std::vector<std::string> urls;
    // One bad entry refuses the whole list instead of being skipped.
    for (const auto& e : endpoints) {
        if (!e.is_string() || !e.get<std::string>().starts_with("https://")) {
            return Error{"updater endpoints must be HTTPS addresses"};
        }
        urls.push_back(e.get<std::string>());
    }
    const auto pubkey = settings.value("pubkey", json());
    if (!pubkey.is_string())
        return Error{"updater pubkey missing"};
    // The setting is the entire key text in base64, and the key line inside is base64 again, so it
    // is decoded here once and in parse_public_key a second time.
    const auto key_text = minisign::base64_decode(pubkey.get<std::string>());
    if (!key_text)
        return Error{"updater pubkey is not base64"};
    auto key = minisign::parse_public_key(*key_text);
    if (!key)
        return Error{"updater pubkey: " + key.error()};
    // A missing "windows" object or "installMode" counts as "passive"; any mode but the three
    // known ones fails the setup.
    const auto mode =
        settings.value("windows", json::object()).value("installMode", std::string("passive"));
    if (mode != "passive" && mode != "basicUi" && mode != "quiet")
        return Error{"unknown install mode " + mode};
    // An empty `get` falls back to http_get.
    return std::unique_ptr<Plugin>(std::make_unique<UpdaterPlugin>(
        std::move(urls), key.value(), get ? std::move(get) : HttpGet(http_get),
        max_download_bytes));
}

}  // namespace quorvane::shell
