// Starts the real program under the X server that xvfb-run provides, with
// HOME and the XDG folders in a temporary folder, and checks what its pages
// could and could not do.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ShellProcess {
 public:
  ShellProcess(const char* program, std::vector<std::string> extra_env) {
    char pattern[] = "/tmp/quorvane-e2e-XXXXXX";
    home_ = mkdtemp(pattern);
    for (const char* dir : {"Desktop", "Documents", "Downloads", ".config", ".local/share", ".cache", "runtime"}) {
      fs::create_directories(home_ / dir);
    }
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(home_ / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_CONFIG_HOME=" + (home_ / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home_ / ".local/share").string());
    env.push_back("XDG_CACHE_HOME=" + (home_ / ".cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    for (auto& extra : extra_env) env.push_back(std::move(extra));
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto out = (home_ / "stdout.txt").string();
    const auto err = (home_ / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(program), nullptr};
    started_ = std::chrono::steady_clock::now();
    if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~ShellProcess() {
    stop();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  // Waits until `ready` holds; false when the program ended first or time ran out.
  template <class Ready>
  bool wait_for(Ready ready, std::chrono::seconds limit = std::chrono::seconds(90)) {
    while (std::chrono::steady_clock::now() - started_ < limit) {
      if (ready()) return true;
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return ready();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::string read(const fs::path& relative) const {
    std::ifstream in(home_ / relative);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path& home() const { return home_; }
  bool started() const { return pid_ > 0; }

 private:
  fs::path home_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
};

TEST(DesktopEndToEnd, PagesReachTheShellOnlyThroughTheBridgeAndItsGrants) {
  ShellProcess shell(QUORVANE_E2E_APP, {});
  ASSERT_TRUE(shell.started());
  std::optional<json> results;
  const bool done = shell.wait_for([&] {
    const auto text = shell.read("Downloads/e2e-results.json");
    auto parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return false;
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

  EXPECT_EQ(r["hostile_answer"], json({{"ok", true}, {"value", "/x/\"); window.pwned = true; (\"</script>"}}));
  EXPECT_EQ(r["listen_scan_progress"], json({{"ok", true}, {"value", "function"}}));
  json expected_events = json::array();
  for (int i = 0; i < 20; ++i) expected_events.push_back(i);
  for (const char* text : {"\"); window.pwned = true; (\"", "</script><script>window.pwned = true</script>",
                           "${window.pwned = true}"}) {
    expected_events.push_back(text);
  }
  EXPECT_EQ(r["events"], expected_events);
  EXPECT_EQ(r["pwned"], false);
  EXPECT_NE(shell.read("stderr.txt").find("Error finding Kestrin device: DeviceNotFound"), std::string::npos);
}

TEST(DesktopEndToEnd, ProgramOpensItsPackagedLandingPage) {
  ShellProcess shell(QUORVANE_APP, {"QUORVANE_SHELL_REPORT_LOAD=1"});
  ASSERT_TRUE(shell.started());
  const bool loaded = shell.wait_for(
      [&] { return shell.read("stdout.txt").find("page-load-finished quorvane://localhost/\n") != std::string::npos; });
  EXPECT_TRUE(loaded) << "stdout:\n" << shell.read("stdout.txt") << "\nstderr:\n" << shell.read("stderr.txt");
}

}  // namespace
