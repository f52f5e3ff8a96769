// Starts the real program under the X server that xvfb-run provides, with
// HOME and the XDG folders in a temporary folder, and checks what its pages
// could and could not do.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using quorvane::e2e::ShellProcess;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
    return hash;
}

// Text of letters of one to four bytes, a NUL among them, of a few megabytes.
std::string mixed_text() {
    const std::string line("Jos\xC3\xA9 \xE2\x82\xAC 12 \xF0\x9D\x84\x9E\0 \xC3\xBF|", 22);
    std::string text;
    while (text.size() < (std::size_t{3} << 20))
        text += line;
    return text;
}

// Files of several megabytes for the page to read whole: every byte value in
// an odd length, and UTF-8 text of characters of four bytes after a byte order
// mark of three, so that pieces of a power of two end inside characters.
std::pair<std::string, std::string> large_files() {
    std::string bytes(std::size_t{9} << 20 | 3, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    std::string text = "\xEF\xBB\xBF";
    while (text.size() < (std::size_t{9} << 20))
        text += "\xF0\x9D\x84\x9E";
    text += "Jos\xC3\xA9 \xE2\x82\xAC\n";
    return {bytes, text};
}

TEST(DesktopEndToEnd, PagesReachTheShellOnlyThroughTheBridgeAndItsGrants) {
    ShellProcess shell(QUORVANE_E2E_APP, {}, {"QUORVANE_SIMULATED_KESTRIN="});
    ASSERT_TRUE(shell.started());
    const auto [large_bytes, large_text] = large_files();
    const auto downloads = shell.home() / "Downloads";
    std::ofstream(downloads / "large.bin", std::ios::binary) << large_bytes;
    const auto mixed = mixed_text();
    std::ofstream(downloads / "mixed-text.txt", std::ios::binary) << mixed;
    // The page waits for this one, written whole before it appears.
    std::ofstream(downloads / "large-text.part", std::ios::binary) << large_text;
    fs::rename(downloads / "large-text.part", downloads / "large-text.txt");
    std::optional<json> results;
    const bool done = shell.wait_for([&] {
        const auto text = shell.read("Downloads/e2e-results.json");
        auto parsed = json::parse(text, nullptr, false);
        if (parsed.is_discarded())
            return false;
        results = std::move(parsed);
        return true;
    });
    ASSERT_TRUE(done) << "no results; program stderr:\n" << shell.read("stderr.txt");
    const json& r = *results;
    SCOPED_TRACE(r.dump(2));

    EXPECT_EQ(r["bridge"], "object");
    EXPECT_EQ(r["origin"], "quorvane://localhost");
    EXPECT_EQ(r["secure_context"], true);
    EXPECT_EQ(r["title"], json({{"ok", true}, {"value", "Quorvane"}}));
    EXPECT_EQ(r["version"], json({{"ok", true}, {"value", "0.30.0"}}));
    EXPECT_EQ(r["name"]["value"], "quorvane");

    const auto rejected = [&](const char* key, const char* text) {
        EXPECT_EQ(r[key], json({{"ok", false}, {"error", text}, {"type", "string"}})) << key;
    };
    rejected("scan", "Failed to find connected Kestrin USB device!");
    rejected("scan_trailing_blank", "Command run_kestrin_usb_test  not found");
    rejected("scan_case", "Command Run_kestrin_usb_test not found");
    rejected("not_allowed", "Command plugin:fs|remove not allowed by ACL");
    rejected("http", "plugin http not found");
    rejected("tray", "plugin tray not found");
    rejected("updater_install", "Installing updates is not supported on this platform");
    rejected("open_ftp", "Not allowed to open path ftp://files.example.com/x");

    for (const char* key : {"write_outside", "write_escape"}) {
        EXPECT_EQ(r[key]["ok"], false) << key;
        EXPECT_EQ(r[key]["error"].get<std::string>().rfind("forbidden path: ", 0), 0u) << key;
    }
    EXPECT_FALSE(fs::exists(shell.home() / "outside.txt"));
    EXPECT_FALSE(fs::exists(shell.home() / "escape.txt"));
    EXPECT_EQ(r["no_key"]["ok"], false);
    EXPECT_EQ(r["replaced_post_message"], json({{"ok", true}, {"value", "0.30.0"}}));
    EXPECT_EQ(r["keys_seen_by_replacement"], json::array());

    EXPECT_EQ(r["hostile_answer"],
              json({{"ok", true}, {"value", "/x/\"); window.pwned = true; (\"</script>"}}));
    EXPECT_EQ(r["listen_scan_progress"], json({{"ok", true}, {"value", "function"}}));
    json expected_events = json::array();
    for (int i = 0; i < 20; ++i)
        expected_events.push_back(i);
    for (const char* text :
         {"\"); window.pwned = true; (\"", "</script><script>window.pwned = true</script>",
          "${window.pwned = true}"}) {
        expected_events.push_back(text);
    }
    EXPECT_EQ(r["events"], expected_events);
    EXPECT_EQ(r["pwned"], false);
    EXPECT_NE(shell.read("stderr.txt").find("Error finding Kestrin device: DeviceNotFound"),
              std::string::npos);

    // Read files cross the bridge as what they hold.
    EXPECT_EQ(r["read_bytes"], json({{"ok", true},
                                     {"value",
                                      {{"type", "[object Uint8Array]"},
                                       {"bytes", {0, 1, 127, 128, 200, 255, 0x4a, 0xe9}}}}}));
    EXPECT_EQ(r["read_text"],
              json({{"ok", true}, {"value", "{\"name\":\"Jos\u00e9 \u20ac \U0001D11E\"}"}}));
    rejected("read_not_utf8", ("file is not valid UTF-8 text: " +
                               (shell.home() / "Downloads/bytes.bin").string() + " (byte 3)")
                                  .c_str());

    EXPECT_EQ(r["read_large_bytes"], json({{"ok", true},
                                           {"value",
                                            {{"type", "[object Uint8Array]"},
                                             {"size", large_bytes.size()},
                                             {"fnv1a", fnv1a(large_bytes)}}}}));
    EXPECT_EQ(r["read_large_text"], json({{"ok", true},
                                          {"value",
                                           {{"type", "string"},
                                            {"size", large_text.size()},
                                            {"fnv1a", fnv1a(large_text)},
                                            {"first", 0xFEFF}}}}));
    // A second text takes the same way into the page; the first one, still
    // held, is unchanged by it.
    EXPECT_EQ(r["read_mixed_text"], json({{"ok", true},
                                          {"value",
                                           {{"size", mixed.size()},
                                            {"fnv1a", fnv1a(mixed)},
                                            {"held_fnv1a", fnv1a(large_text)}}}}));

    // The file the first load opened was closed when the page loaded again.
    rejected("write_after_reload", "resource id is invalid");
    EXPECT_EQ(read_bytes(shell.home() / "Downloads/held.txt"), "before reload");

    // The 3D body can draw: the web view offers WebGL.
    EXPECT_TRUE(r["webgl"].is_string()) << r["webgl"];

    // The page fetched the body model from the asset table: the repository's file, as a binary
    // glTF.
    const std::string model = read_bytes(QUORVANE_BODY_MODEL);
    ASSERT_GT(model.size(), 1000u);
    EXPECT_EQ(r["body_model"], json({{"ok", true},
                                     {"value",
                                      {{"status", 200},
                                       {"content_type", "model/gltf-binary"},
                                       {"size", model.size()},
                                       {"magic", "glTF"},
                                       {"fnv1a", fnv1a(model)}}}}));

    // The function that hands files over answers only to the bridge's key and
    // cannot be replaced.
    EXPECT_EQ(
        r["take_file"],
        json({{"ok", true},
              {"value",
               {{"type", "function"}, {"kept", true}, {"answer", {{"error", "file refused"}}}}}}));

    // Windows the page opened got no bridge: one of another origin had none and
    // could invoke nothing, and one of the window's own origin was never shown.
    EXPECT_EQ(r["popups"]["reports"], json::array({{{"popup", "quorvane://localhost:4321"},
                                                    {"bridge", "undefined"},
                                                    {"take_file", "undefined"},
                                                    {"invoke", "refused"}}}));
    EXPECT_EQ(r["popups"]["own_location"], "about:blank");
    EXPECT_EQ(r["popups"]["own_bridge"], "undefined");

    // The page then opened the same pages under another port of the host: the
    // bridge stayed away from that origin.
    std::optional<json> probe;
    const bool probed = shell.wait_for([&] {
        auto parsed = json::parse(shell.read("Downloads/port-probe.json"), nullptr, false);
        if (parsed.is_discarded())
            return false;
        probe = std::move(parsed);
        return true;
    });
    ASSERT_TRUE(probed) << "no probe report; program stderr:\n" << shell.read("stderr.txt");
    EXPECT_EQ(*probe, json({{"bridge", "undefined"},
                            {"take_file", "undefined"},
                            {"origin", "quorvane://localhost:4321"}}));
}

TEST(DesktopEndToEnd, ProgramOpensItsPackagedLandingPage) {
    ShellProcess shell(QUORVANE_APP, {"QUORVANE_SHELL_REPORT_LOAD=1"},
                       {"QUORVANE_SIMULATED_KESTRIN="});
    ASSERT_TRUE(shell.started());
    const bool loaded = shell.wait_for([&] {
        return shell.read("stdout.txt").find("page-load-finished quorvane://localhost/\n") !=
               std::string::npos;
    });
    EXPECT_TRUE(loaded) << "stdout:\n"
                        << shell.read("stdout.txt") << "\nstderr:\n"
                        << shell.read("stderr.txt");
}

// In a sanitized build the web engine, built without type information,
// releases its shared objects through the sanitized copy of libstdc++'s code in
// our program (some 20 s after start, when JavaScriptCore frees a VM); that
// report is not about our code and must not end the program.
TEST(DesktopEndToEnd, ProgramOutlivesReportsFromTheWebEnginesOwnCode) {
    ShellProcess shell(QUORVANE_APP, {}, {"QUORVANE_SIMULATED_KESTRIN=", "UBSAN_OPTIONS="});
    ASSERT_TRUE(shell.started());
    // Watches the program for 45 s; it must still be running then.
    (void)shell.wait_for([] { return false; }, std::chrono::seconds(45));
    EXPECT_TRUE(shell.started()) << "the program ended; stderr:\n" << shell.read("stderr.txt");
    EXPECT_EQ(shell.read("stderr.txt").find("runtime error"), std::string::npos)
        << shell.read("stderr.txt");
}

#if defined(QUORVANE_TEST_SWITCHES)
// The web processes the program started, by their process ids.
std::vector<pid_t> web_processes_of(pid_t program) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end while it is read (the read then fails with ESRCH):
        // read with plain calls, and pass over what cannot be read.
        std::string stat(512, '\0');
        const int fd = ::open(("/proc/" + name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd >= 0 ? ::read(fd, stat.data(), stat.size()) : -1;
        if (fd >= 0)
            ::close(fd);
        stat.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its ")".
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == program)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    closedir(proc);
    return found;
}

// How the program met a web process that kept dying: the waits between its
// new starts, from its standard error.
std::vector<std::string> restart_waits(const std::string& err) {
    std::vector<std::string> waits;
    const std::string mark = "loading the application again in ";
    for (auto at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1))
        waits.push_back(err.substr(at + mark.size(), err.find('\n', at) - at - mark.size()));
    return waits;
}

// The notice after the web process was killed claims kept only the records on
// disk at that moment, and names what was lost.
TEST(DesktopEndToEnd, TheRestartNoticeClaimsKeptOnlyWhatIsOnDisk) {
    ShellProcess shell(QUORVANE_APP, {"QUORVANE_SHELL_REPORT_LOAD=1"},
                       {"QUORVANE_SIMULATED_KESTRIN="});
    ASSERT_TRUE(shell.started());
    const pid_t program = shell.pid();
    ASSERT_TRUE(shell.wait_for([&] {
        return shell.read("stdout.txt").find("page-load-finished") != std::string::npos;
    })) << shell.read("stderr.txt");
    const auto folder = shell.home() / ".local/share/com.quorvane.app/unsent_scans";
    std::filesystem::create_directories(folder);
    for (const char* id :
         {"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", "7a2b3c4d-5e6f-4071-8b9c-0d1e2f3a4b5c"})
        std::ofstream(folder / (std::string(id) + ".json")) << R"({"scan_id":"x"})";
    std::ofstream(folder / "8b3c4d5e-6f70-4182-9cad-1e2f3a4b5c6d.json.9-9.partial") << "{";
    const auto webs = web_processes_of(program);
    ASSERT_FALSE(webs.empty());
    for (const pid_t web : webs)
        kill(web, SIGKILL);
    const std::string shown =
        "restart-notice-shown Kept on this computer for the server: 2 scans or their tags. They "
        "are uploaded once the user who took each signs in. Lost: a scan that was under way, "
        "notes that were not saved, and any scan Quorvane said could not be saved on this "
        "computer. Take or type them again.\n";
    EXPECT_TRUE(
        shell.wait_for([&] { return shell.read("stdout.txt").find(shown) != std::string::npos; },
                       std::chrono::seconds(60)))
        << shell.read("stdout.txt") << shell.read("stderr.txt");
    EXPECT_TRUE(shell.started());
}

// A web process that dies, at start, soon after, or killed whenever it is
// launched, is started again after longer and longer waits, then no more:
// the program stays, on a page of its own whose Quit button ends it.
TEST(DesktopEndToEnd, AWebProcessThatKeepsDyingEndsOnTheShellsOwnPage) {
    for (const std::string way : {"at-start", "after-start", "killed-at-launch"}) {
        std::vector<std::string> env{"QUORVANE_SHELL_REPORT_LOAD=1"};
        if (way != "killed-at-launch")
            env.push_back("QUORVANE_TEST_WEB_PROCESS_CRASH=" + way);
        ShellProcess shell(QUORVANE_APP, env, {"QUORVANE_SIMULATED_KESTRIN="});
        ASSERT_TRUE(shell.started()) << way;
        const pid_t program = shell.pid();
        std::atomic<bool> stop_killing{false};
        std::thread killer;
        if (way == "killed-at-launch") {
            // Once the first page is up, every web process is killed as soon
            // as it is seen, most before they have reported to WebKit.
            ASSERT_TRUE(shell.wait_for([&] {
                return shell.read("stdout.txt").find("page-load-finished") != std::string::npos;
            })) << shell.read("stderr.txt");
            killer = std::thread([&] {
                while (!stop_killing) {
                    for (const pid_t web : web_processes_of(program))
                        kill(web, SIGKILL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
        const bool given_up = shell.wait_for(
            [&] {
                return shell.read("stdout.txt")
                           .find("shell-page-shown web-process-keeps-stopping\n") !=
                       std::string::npos;
            },
            std::chrono::seconds(120));
        stop_killing = true;
        if (killer.joinable())
            killer.join();
        ASSERT_TRUE(given_up) << way << ": stdout:\n"
                              << shell.read("stdout.txt") << "\nstderr:\n"
                              << shell.read("stderr.txt");
        ASSERT_TRUE(shell.started()) << way << ": the program ended";
        EXPECT_EQ(shell.pid(), program);
        const auto err = shell.read("stderr.txt");
        EXPECT_EQ(restart_waits(err), (std::vector<std::string>{"1000 ms", "2000 ms", "4000 ms"}))
            << way << "\n"
            << err;
        EXPECT_NE(err.find("4 times within 120 s; not starting it again"), std::string::npos)
            << way << "\n"
            << err;

        // Quit, from the keyboard: the button has the focus.
        const std::string press =
            "xdotool search --sync --pid " + std::to_string(program) +
            " --onlyvisible --name '^Quorvane$' windowfocus --sync key Return";
        EXPECT_EQ(std::system(press.c_str()), 0) << way;
        EXPECT_TRUE(shell.wait_for([&] { return !shell.started(); }, std::chrono::seconds(150)))
            << way;
        EXPECT_TRUE(WIFEXITED(shell.wait_status()) && WEXITSTATUS(shell.wait_status()) == 0)
            << way << ": wait status " << shell.wait_status();
    }
}
#endif

}  // namespace
