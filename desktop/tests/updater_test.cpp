// Self-update: the check against the configured endpoint, signature checks of
// downloads, and the refusal to install on this platform.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "base64.hpp"
#include "plugins/minisign.hpp"
#include "plugins/updater_plugin.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::invoke;

// Encodes through OpenSSL. The buffer has four characters for each started group of three bytes,
// plus one for the zero byte EVP_EncodeBlock writes at the end. Its return value leaves that byte
// out, so the resize drops it: "hi" gets 4 * ((2 + 2) / 3) + 1 = 5 characters and comes back as
// the four of "aGk=". Empty input gives an empty string.
std::string b64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A release signing key made for the test, in the Minisign text forms.
class SigningKey {
  public:
    // Makes a fresh Ed25519 pair for each object, so two SigningKey objects never verify each
    // other's signatures. EVP_PKEY_keygen allocates the key because key_ starts out null; the
    // destructor frees it.
    SigningKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key_);
        EVP_PKEY_CTX_free(ctx);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }

    // Returns the two-line public key file: a free comment, then the base64 of "Ed", the 8-byte
    // key id and the 32 raw key bytes. Those 42 bytes become 56 characters without padding. The
    // number in the comment line is the key id read as a little-endian integer.
    std::string public_text() const {
        unsigned char pk[32];
        std::size_t len = sizeof pk;
        EVP_PKEY_get_raw_public_key(key_, pk, &len);
        return "untrusted comment: minisign public key 0807060504030201\n" +
               b64("Ed" + key_id_ + std::string(reinterpret_cast<char*>(pk), 32)) + "\n";
    }

    // Builds the four-line signature file. The second line holds "Ed", the key id and the 64-byte
    // signature of the data itself. The fourth holds a second signature, made over the first raw
    // signature followed by the trusted comment without its "trusted comment: " label. That ties
    // the comment to this one package, so neither can be exchanged alone.
    std::string sign(const std::string& data,
                     const std::string& trusted =
                         "timestamp:1\tfile:quorvane_0.31.0_amd64.AppImage.tar.gz") const {
        const std::string sig = raw_sign(data);
        return "untrusted comment: signature from test key\n" + b64("Ed" + key_id_ + sig) +
               "\ntrusted comment: " + trusted + "\n" + b64(raw_sign(sig + trusted)) + "\n";
    }

  private:
    // Signs in one call, since Ed25519 has no update steps in EVP. The digest argument must stay
    // null because the algorithm does its own hashing. The result is built with an explicit length
    // of 64, as a signature may contain zero bytes.
    std::string raw_sign(const std::string& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        unsigned char sig[64];
        std::size_t len = sizeof sig;
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(ctx);
        return std::string(reinterpret_cast<char*>(sig), 64);
    }
    EVP_PKEY* key_ = nullptr;
    // The id has no zero byte, which would cut the string short when it is built from the literal.
    // Every SigningKey has this same id, so a signature from another key can't be told apart by
    // its id and has to fail on the signature itself.
    std::string key_id_ = "\x01\x02\x03\x04\x05\x06\x07\x08";
};

TEST(Minisign, VerifiesOnlyTheSignedBytesWithTheRightKey) {
    SigningKey key, other;
    auto pk = quorvane::shell::minisign::parse_public_key(key.public_text());
    ASSERT_TRUE(pk.ok()) << pk.error();
    const std::string package = "update package bytes";
    const auto signature = key.sign(package);
    using quorvane::shell::minisign::verify;
    EXPECT_TRUE(verify(pk.value(), package, signature).ok());
    // The signature text is also accepted wrapped in a further layer of base64, the form in which
    // the manifests below carry it.
    EXPECT_TRUE(verify(pk.value(), package, b64(signature)).ok());
    EXPECT_FALSE(verify(pk.value(), package + "!", signature).ok());
    EXPECT_FALSE(verify(pk.value(), package, other.sign(package)).ok());
    auto tampered_comment = signature;
    // Both texts are 13 characters long, so the layout of the file stays the same. The signature
    // of the package still matches here, and just the second one, which covers the trusted
    // comment, can show the change.
    tampered_comment.replace(tampered_comment.find("file:quorvane"), 13, "file:evil!!!!");
    EXPECT_FALSE(verify(pk.value(), package, tampered_comment).ok());
    EXPECT_FALSE(verify(pk.value(), package, "not a signature").ok());
    // "AAAA" is proper base64 but decodes to three bytes, far short of the 42 a key line needs.
    EXPECT_FALSE(quorvane::shell::minisign::parse_public_key("untrusted comment: x\nAAAA\n").ok());
}

TEST(Base64, DecodesTheStandardAlphabetAndRefusesMalformedText) {
    // nullopt means refused, which differs from the empty string that empty text decodes to. One
    // trailing newline is tolerated. The refused texts have missing padding, padding in the
    // middle, too much padding, characters outside the alphabet, the "-" of the URL-safe alphabet
    // and an inner space. "+/+/" uses the last two letters of the alphabet, values 62 and 63, and
    // gives the bytes fb ff bf.
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {"aGk=", "hi"},
        {"aGk=\n", "hi"},
        {"eyJhIjoxfQ==", R"({"a":1})"},
        {"+/+/", "\xfb\xff\xbf"},
        {"aGk", std::nullopt},
        {"aG=k", std::nullopt},
        {"a===", std::nullopt},
        {"%%%%", std::nullopt},
        {"aGk-", std::nullopt},
        {"aG k", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorvane::shell::base64_decode(c.text), c.bytes) << c.text;
    }
}

class UpdaterTest : public ::testing::Test {
  protected:
    // Builds an App whose updater plugin talks to a canned HTTP client instead of the network.
    // Responses are keyed by full URL, except that a request to the releases.test endpoint is
    // looked up as "check". It has to run before any invoke, because app is null until then. A
    // later call replaces the App and its plugin, but leaves requested and limits as they were.
    void start(std::map<std::string, quorvane::shell::HttpResponse> responses,
               std::size_t max_download = quorvane::shell::kMaxUpdateDownloadBytes) {
        app = std::make_unique<quorvane::shell::App>(quorvane::generated_context(), main_thread);
        // The key is configured as the base64 of the whole two-line text, comment line included,
        // not as the bare key line.
        const json settings{{"endpoints",
                             {"https://releases.test/api/is_update_available/{{target}}/{{arch}}/"
                              "{{current_version}}"}},
                            {"pubkey", b64(key.public_text())},
                            {"windows", {{"installMode", "passive"}}}};
        auto plugin = quorvane::shell::make_updater_plugin(
            settings,
            [this, responses](const std::string& url, std::size_t max_bytes,
                              const quorvane::shell::HttpLimits&) {
                // Recorded before the lookup, so a request that ends as "unreachable" is counted
                // too.
                requested.push_back(url);
                limits.push_back(max_bytes);
                const auto it = responses.find(
                    url.substr(0, url.find("/api/")) == "https://releases.test" ? "check" : url);
                if (it == responses.end())
                    return quorvane::shell::Result<quorvane::shell::HttpResponse>(
                        quorvane::shell::Error{"unreachable"});
                return quorvane::shell::Result<quorvane::shell::HttpResponse>(it->second);
            },
            max_download);
        ASSERT_TRUE(plugin.ok()) << plugin.error();
        ASSERT_TRUE(app->add_plugin(std::move(plugin.value())).ok());
    }
    // Declared before app, so it is constructed first and destroyed after the App that was built
    // with it.
    quorvane::testing::QueueMainThread main_thread;
    std::unique_ptr<quorvane::shell::App> app;
    SigningKey key;
    std::vector<std::string> requested;
    // The byte limit passed with each request, at the same index as its URL in requested.
    std::vector<std::size_t> limits;
};

TEST_F(UpdaterTest, NoUpdateWhenTheServerHasNothingNewer) {
    // Status 204 is the server's way to say that there is no update. The check then succeeds with
    // a null payload and is not an error.
    start({{"check", {204, ""}}});
    const auto answer = invoke(*app, "plugin:updater|check");
    ASSERT_TRUE(answer.ok) << answer.payload;
    EXPECT_TRUE(answer.payload.is_null());
    ASSERT_EQ(requested.size(), 1u);
    // rfind with position 0 matches at the start or not at all, so a result of 0 means "starts
    // with". The architecture that follows depends on the machine and is left out of the
    // comparison.
    EXPECT_EQ(requested[0].rfind("https://releases.test/api/is_update_available/linux/", 0), 0u);
    EXPECT_TRUE(requested[0].ends_with("/0.30.0"));
    // A download needs an update found by an earlier check, and this check found none.
    EXPECT_FALSE(invoke(*app, "plugin:updater|download").ok);
}

TEST_F(UpdaterTest, DownloadIsAcceptedOnlyWithAValidSignature) {
    const std::string package = "the new version";
    // The signature uses the default trusted comment, which names version 0.31.0 for amd64. The
    // announced version has to agree with it for the download to pass.
    json manifest{{"version", "0.31.0"},
                  {"url", "https://downloads.test/good"},
                  {"signature", b64(key.sign(package))}};
    start({{"check", {200, manifest.dump()}}, {"https://downloads.test/good", {200, package}}});
    const auto check = invoke(*app, "plugin:updater|check");
    ASSERT_TRUE(check.ok) << check.payload;
    EXPECT_EQ(check.payload.at("version"), "0.31.0");
    const auto download = invoke(*app, "plugin:updater|download");
    ASSERT_TRUE(download.ok) << download.payload;
    EXPECT_EQ(download.payload.at("size"), package.size());
    // The package has been downloaded and verified by now, so the refusal comes from the install
    // step itself and not from a missing download.
    const auto install = invoke(*app, "plugin:updater|install");
    EXPECT_FALSE(install.ok);
    EXPECT_EQ(install.payload, "Installing updates is not supported on this platform");
}

TEST_F(UpdaterTest, TamperedDownloadIsRejected) {
    json manifest{{"version", "1.0.0"},
                  {"url", "https://downloads.test/bad"},
                  {"signature", b64(key.sign("original"))}};
    // The delivered text has the same eight-byte length as the signed one, so the difference lies
    // in the content and not in the size.
    start({{"check", {200, manifest.dump()}}, {"https://downloads.test/bad", {200, "tampered"}}});
    ASSERT_TRUE(invoke(*app, "plugin:updater|check").ok);
    const auto download = invoke(*app, "plugin:updater|download");
    EXPECT_FALSE(download.ok);
    EXPECT_EQ(download.payload.get<std::string>().rfind("update rejected: ", 0), 0u);
}

TEST_F(UpdaterTest, DownloadLargerThanTheLimitIsRefused) {
    // Tries both sides of the limit: 64 bytes are still accepted, 65 are not. The canned client
    // ignores the limit it is given and returns the whole package, so the refusal at 65 has to
    // come from the plugin's own check of the size.
    for (const std::size_t size : {64u, 65u}) {
        const std::string package(size, 'p');
        json manifest{{"version", "0.31.0"},
                      {"url", "https://downloads.test/pkg"},
                      {"signature", b64(key.sign(package))}};
        // The fixture's records outlast the App of one round. Without clearing them, the second
        // round would find four limits instead of two.
        requested.clear();
        limits.clear();
        start({{"check", {200, manifest.dump()}}, {"https://downloads.test/pkg", {200, package}}},
              64);
        ASSERT_TRUE(invoke(*app, "plugin:updater|check").ok);
        const auto download = invoke(*app, "plugin:updater|download");
        if (size == 64) {
            EXPECT_TRUE(download.ok) << download.payload;
        } else {
            ASSERT_FALSE(download.ok);
            EXPECT_EQ(download.payload, "update download exceeds 64 bytes");
        }
        // The client itself is told the limit, so it can stop reading.
        ASSERT_EQ(limits.size(), 2u);
        // Index 0 belongs to the check request and index 1 to the package.
        EXPECT_EQ(limits[1], 64u);
    }
}

// A local HTTP server on its own thread: /sized answers with a length,
// /chunked without one, /redirect sends the client on to /sized.
class LocalServer {
  public:
    // Sets up the server completely before the thread starts, so the handler finds every member it
    // uses in place. Port 0 lets the system pick a free port, which is read back from the server's
    // URI; without a listening address port_ stays 0.
    explicit LocalServer(std::string body) : body_(std::move(body)) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // libsoup attaches the listening socket to the context that is the thread's default at
        // that moment. Pushing context_ first makes the loop on the other thread serve the
        // requests; otherwise they would wait on the test thread's default context, which nothing
        // here runs.
        g_main_context_push_thread_default(context_);
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &LocalServer::handle, this, nullptr);
        GError* error = nullptr;
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
        GSList* uris = soup_server_get_uris(server_);
        if (uris != nullptr) {
            port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        }
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        g_clear_error(&error);
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    // The loop is stopped and its thread joined before anything is released, so no handler can run
    // on a freed server or context.
    ~LocalServer() {
        g_main_loop_quit(loop_);
        thread_.join();
        g_object_unref(server_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    std::string url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int requests() const { return requests_.load(); }

  private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self_ptr) {
        auto* self = static_cast<LocalServer*>(self_ptr);
        // Counted for every path before the branch, so a client that followed the redirect would
        // raise the count to 2. The counter is atomic because the loop thread writes it and the
        // test thread reads it.
        ++self->requests_;
        if (std::string(path) == "/redirect") {
            soup_server_message_set_redirect(message, 302, self->url("/sized").c_str());
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        soup_message_headers_set_encoding(headers, std::string(path) == "/chunked"
                                                       ? SOUP_ENCODING_CHUNKED
                                                       : SOUP_ENCODING_CONTENT_LENGTH);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        // The message gets its own copy, so body_ stays intact for the next request.
        soup_message_body_append(body, SOUP_MEMORY_COPY, self->body_.data(), self->body_.size());
        soup_message_body_complete(body);
    }
    std::string body_;
    std::atomic<int> requests_{0};
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::thread thread_;
};

// A body of exactly the limit is accepted and one byte more is refused. With /sized the excess can
// be known from the announced length; with /chunked it shows only while the body is being read.
TEST(UpdaterHttp, StopsReadingAnAnswerThatGrowsPastTheLimit) {
    LocalServer server(std::string(200000, 'x'));
    for (const char* path : {"/sized", "/chunked"}) {
        const auto within = quorvane::shell::http_get(server.url(path), 200000,
                                                      quorvane::shell::kUpdateCheckLimits);
        ASSERT_TRUE(within.ok()) << path << ": " << within.error();
        EXPECT_EQ(within.value().body.size(), 200000u) << path;
        const auto beyond = quorvane::shell::http_get(server.url(path), 199999,
                                                      quorvane::shell::kUpdateCheckLimits);
        ASSERT_FALSE(beyond.ok()) << path;
        EXPECT_EQ(beyond.error(), "answer from " + server.url(path) + " exceeds 199999 bytes");
    }
}

TEST(UpdaterHttp, RefusesARedirectToAnAddressThatIsNotHttps) {
    LocalServer server("package");
    // The first address is plain HTTP and is still asked, so the HTTPS rule seen here applies to
    // the redirect's target. /sized would answer with status 200, so following the redirect would
    // show up as a success.
    const auto answer = quorvane::shell::http_get(server.url("/redirect"), 1 << 20,
                                                  quorvane::shell::kUpdateCheckLimits);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "request to " + server.url("/redirect") + " was redirected to " +
                                  server.url("/sized") + ", which is not HTTPS");
    // The plain address is never asked.
    EXPECT_EQ(server.requests(), 1);
}

// A server on loopback that accepts connections and then either says nothing
// or sends an answer's head and then its body a byte at a time.
class StallingServer {
  public:
    enum class Manner { Silent, Drip };
    // The zeroed address leaves the port at 0, so the system picks one and getsockname reads it
    // back. The socket listens before the thread starts, and a client may therefore connect as
    // soon as the constructor returns.
    explicit StallingServer(Manner manner) : manner_(manner) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the sending loop, shutdown wakes an accept that is still
    // waiting, and the descriptor is closed only after the join, when serve can no longer use it.
    ~StallingServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    std::string url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/";
    }

  private:
    // Serves a single connection and then returns, so each case needs a server of its own. A
    // silent server keeps the connection open without reading or writing until the destructor sets
    // stopping_.
    void serve() {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        if (manner_ == Manner::Drip) {
            // The head promises 100000 bytes. At one byte every 50 ms that takes 5000 seconds, so
            // the answer can't be completed within any limit used here.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            send(client, head.data(), head.size(), MSG_NOSIGNAL);
        }
        while (!stopping_) {
            // Once the client has given up, send fails and the loop ends. MSG_NOSIGNAL turns the
            // broken connection into that error; without it SIGPIPE would end the whole test
            // program.
            if (manner_ == Manner::Drip && send(client, "x", 1, MSG_NOSIGNAL) != 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        close(client);
    }
    Manner manner_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST(UpdaterHttp, ARequestEndsWhenTheServerStallsOrDrips) {
    using std::chrono::milliseconds;
    using Manner = StallingServer::Manner;
    // The three limits are the time to connect, the longest silence and the time for the whole
    // answer. The limit under test is short and those that could hide it are 20 seconds, so the
    // reason in the error shows which one ended the request. In the last case a byte every 50 ms
    // keeps the 300 ms silence limit from running out, and the total of 1200 ms has to stop it.
    const struct {
        const char* name;
        Manner manner;
        const char* scheme;
        quorvane::shell::HttpLimits limits;
        const char* reason;
    } cases[] = {
        // The TLS handshake never completes: the connection is not usable.
        {"silent, https",
         Manner::Silent,
         "https",
         {milliseconds(300), milliseconds(20000), milliseconds(20000)},
         "no connection within 300 ms"},
        {"silent, http",
         Manner::Silent,
         "http",
         {milliseconds(20000), milliseconds(300), milliseconds(20000)},
         "nothing received for 300 ms"},
        {"a byte every 50 ms",
         Manner::Drip,
         "http",
         {milliseconds(20000), milliseconds(300), milliseconds(1200)},
         "no complete answer within 1200 ms"},
    };
    for (const auto& c : cases) {
        StallingServer server(c.manner);
        const auto url = server.url(c.scheme);
        const auto answer = quorvane::shell::http_get(url, 1 << 20, c.limits);
        ASSERT_FALSE(answer.ok()) << c.name;
        EXPECT_EQ(answer.error(), "request to " + url + " timed out: " + c.reason) << c.name;
    }
}

TEST_F(UpdaterTest, PackagesMustComeOverHttpsAndBeSignedAsTheAnnouncedVersion) {
    const std::string package = "the new version";
    // Each signature is valid, so a refusal comes from the address or from the file name in the
    // trusted comment. Fields may be separated by a tab or a space, and x86_64 counts as amd64.
    // Names such as 10.31.0, 0.31.01 and amd64x contain the expected text without being equal to
    // it, so a plain substring search would wrongly accept them. The expected texts name amd64 as
    // this computer's architecture.
    const struct {
        const char* url;
        const char* trusted_comment;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"https://downloads.test/pkg",
         "timestamp:1\tfile:quorvane_0.31.0_amd64.AppImage.tar.gz\thashed", nullptr},
        {"https://downloads.test/pkg", "timestamp:1 file:quorvane_0.31.0_amd64.AppImage.tar.gz",
         nullptr},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.0_x86_64.AppImage.tar.gz",
         nullptr},
        {"https://downloads.test/pkg", "timestamp:1 file:quorvane-v0.31.0.tar.gz",
         "update rejected: the package was signed as \"timestamp:1 file:quorvane-v0.31.0.tar.gz\", "
         "not as version 0.31.0"},
        // A pre-release of the announced version is another version.
        {"https://downloads.test/pkg",
         "timestamp:1\tfile:quorvane_0.31.0-rc.1_amd64.AppImage.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.0-rc.1_amd64.AppImage.tar.gz\", not as version 0.31.0"},
        {"https://downloads.test/pkg",
         "timestamp:1\tfile:quorvane_0.31.0+fix_amd64.AppImage.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.0+fix_amd64.AppImage.tar.gz\", not as version 0.31.0"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:other_0.31.0_amd64.AppImage.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:other_0.31.0_amd64.AppImage.tar.gz\", not as version 0.31.0"},
        // The announced version for another machine.
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.0_arm64.AppImage.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.0_arm64.AppImage.tar.gz\", not for this computer's "
         "architecture (amd64)"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.0_amd64x.AppImage.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.0_amd64x.AppImage.tar.gz\", not for this computer's "
         "architecture (amd64)"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.0.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.0.tar.gz\", not as version 0.31.0"},
        {"http://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.0_amd64.AppImage.tar.gz",
         "update manifest names a package address that is not HTTPS"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.29.0_amd64.AppImage.tar.gz",
         "update rejected: the package was signed as \"timestamp:1\tfile:quorvane_0.29.0_amd64."
         "AppImage.tar.gz\", not as version 0.31.0"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_10.31.0.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_10.31.0.tar.gz\", "
         "not as version 0.31.0"},
        {"https://downloads.test/pkg", "timestamp:1\tfile:quorvane_0.31.01.tar.gz",
         "update rejected: the package was signed as "
         "\"timestamp:1\tfile:quorvane_0.31.01.tar.gz\", "
         "not as version 0.31.0"},
        {"https://downloads.test/pkg", "timestamp:1 0.31.0",
         "update rejected: the package was signed as \"timestamp:1 0.31.0\", not as version "
         "0.31.0"},
    };
    for (const auto& c : cases) {
        requested.clear();
        json manifest{{"version", "0.31.0"},
                      {"url", c.url},
                      {"signature", b64(key.sign(package, c.trusted_comment))}};
        // The package is served even at the plain HTTP address, so a plugin that asked for it
        // would get it and leave a trace in requested.
        start({{"check", {200, manifest.dump()}}, {c.url, {200, package}}});
        const auto check = invoke(*app, "plugin:updater|check");
        // Holds the error of whichever step refused, check or download, and stays empty when both
        // succeed. The table therefore doesn't fix which of the two steps must refuse.
        std::optional<std::string> refusal;
        if (!check.ok) {
            refusal = check.payload.get<std::string>();
        } else {
            const auto download = invoke(*app, "plugin:updater|download");
            if (!download.ok)
                refusal = download.payload.get<std::string>();
        }
        if (c.refusal == nullptr) {
            EXPECT_EQ(refusal, std::nullopt) << c.trusted_comment;
        } else {
            EXPECT_EQ(refusal, std::optional<std::string>(c.refusal))
                << c.url << " " << c.trusted_comment;
        }
        // A plain address is never fetched.
        EXPECT_EQ(std::count(requested.begin(), requested.end(),
                             std::string("http://downloads.test/pkg")),
                  0);
    }
}

// An announced pre-release is taken only as itself.
TEST_F(UpdaterTest, AnAnnouncedPreReleaseIsAcceptedOnlyAsItself) {
    const std::string package = "the release candidate";
    // The manifest announces 0.31.0-rc.1 in all three rounds and just the signed file name
    // changes. The final release 0.31.0 is refused as well, although it is the newer version,
    // because the signed version has to equal the announced one.
    for (const auto& [name, accepted] :
         {std::pair{"quorvane_0.31.0-rc.1_amd64.AppImage.tar.gz", true},
          std::pair{"quorvane_0.31.0_amd64.AppImage.tar.gz", false},
          std::pair{"quorvane_0.31.0-rc.2_amd64.AppImage.tar.gz", false}}) {
        const std::string comment = std::string("timestamp:1\tfile:") + name;
        json manifest{{"version", "0.31.0-rc.1"},
                      {"url", "https://downloads.test/pkg"},
                      {"signature", b64(key.sign(package, comment))}};
        start({{"check", {200, manifest.dump()}}, {"https://downloads.test/pkg", {200, package}}});
        ASSERT_TRUE(invoke(*app, "plugin:updater|check").ok) << name;
        const auto download = invoke(*app, "plugin:updater|download");
        EXPECT_EQ(download.ok, accepted) << name << ": " << download.payload;
    }
}

TEST_F(UpdaterTest, MalformedAnswersAreErrors) {
    // The answer is valid JSON with all three fields present as strings, so it is their content
    // that the check has to refuse.
    start({{"check", {200, R"({"version": "not-a-version", "url": "u", "signature": "s"})"}}});
    EXPECT_FALSE(invoke(*app, "plugin:updater|check").ok);
}

TEST(UpdaterSettings, MalformedSettingsAreRefused) {
    // The settings are refused when the plugin is made, before any request. The last two entries
    // differ in how the key fails: "%%%" is not base64 at all, while the other decodes to a
    // well-formed text whose key line is too short.
    const json bad[] = {
        json::array(),
        {{"endpoints", json::array()}, {"pubkey", "x"}},
        {{"endpoints", {"http://insecure.test/x"}}, {"pubkey", "x"}},
        {{"endpoints", {"https://ok.test/x"}}, {"pubkey", "%%%"}},
        {{"endpoints", {"https://ok.test/x"}}, {"pubkey", b64("untrusted comment: x\nAAAA\n")}},
    };
    for (const auto& settings : bad)
        EXPECT_FALSE(quorvane::shell::make_updater_plugin(settings).ok()) << settings;
    // Compares just the part up to the target, since the architecture filled in after it depends
    // on the machine.
    EXPECT_EQ(quorvane::shell::fill_endpoint(
                  "https://r.test/{{target}}/{{arch}}/{{current_version}}", "0.30.0")
                  .rfind("https://r.test/linux/", 0),
              0u);
}

}  // namespace
