// A real browser drives the host: Debian's firefox-esr, headless, in a
// profile and a HOME of the test's own, runs the unsigned test extension
// (extension/), which sends every request through runtime.sendNativeMessage
// and through a connectNative port and hands the replies it saw to the
// report host. The browser is started directly, and by the test-flavour
// launcher as its engine. Where firefox-esr is not installed the tests skip.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/core/eventually.h"
#include "testing/fake_engine/engine_folder.h"
#include "testing/support/temp_home.h"

extern char** environ;

namespace zenk::hostbridge {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensionId = "hostbridge-driver@tests.zenk";
constexpr const char* kInstallId = "4f6c0e1a-93d2-4b8e-a7c5-2f1d9e8b6a30";

// The reply that docs/launcher.md gives for each request of the extension
// (extension/background.js names them), through either call.
struct Expected {
  const char* message;
  int result_code;
};
const std::map<std::string, Expected> kReplies = {
    {"version", {"1", 0}},
    {"version_array_form", {"1", 0}},
    {"install_id", {kInstallId, 0}},
    {"launch", {"Sucessful launch", 0}},
    {"launch_private", {"Successful private launch", 0}},
    {"scheme_refused", {"Failed to process command: Invalid URL scheme", 1}},
    {"not_a_url", {"Failed to process command: relative URL without a base", 1}},
    {"bad_domain", {"Failed to process command: invalid domain character", 1}},
    {"no_url", {"Failed to deserialize message JSON", 1}},
    {"unknown_command", {"Failed to deserialize message JSON", 1}},
    {"no_data", {"Failed to deserialize message JSON", 1}},
    {"data_not_object", {"Failed to deserialize message JSON", 1}},
    {"not_an_object", {"Failed to deserialize message JSON", 1}},
    {"number", {"Failed to deserialize message JSON", 1}},
    {"longest_body", {"1", 0}},
    {"one_byte_too_long", {"Failed to read message length", 1}},
    {"one_mib", {"Failed to read message length", 1}},
};

std::string reply_text(const Expected& expected) {
  return nlohmann::json{{"message", expected.message}, {"result_code", expected.result_code}}.dump();
}

std::optional<std::string> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A process group started by the test: the program and everything it starts
// (the browser's own processes, the browser that the launcher starts), all
// killed when the object dies, however the test ended.
class ProcessGroup {
 public:
  // Starts `arguments` (the program first) with `environment` in a new
  // process group, its output streams appended to `log`.
  ProcessGroup(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(error);
      pid_ = -1;
    }
  }
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;
  ~ProcessGroup() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!testing::eventually([&] { return !running(); }, std::chrono::seconds(30))) {
      ::kill(-pid_, SIGKILL);
      EXPECT_TRUE(testing::eventually([&] { return !running(); })) << "the browser outlived SIGKILL";
    }
  }

  // wait_leader waits for the first program's end and returns its exit
  // status (128 + signal number when a signal ended it).
  int wait_leader() {
    int status = 0;
    if (leader_reaped_ || ::waitpid(pid_, &status, 0) != pid_) return -1;
    leader_reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // running is true while some process of the group is alive.
  bool running() {
    if (!leader_reaped_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) leader_reaped_ = true;
    }
    return ::kill(-pid_, 0) == 0;
  }

 private:
  pid_t pid_ = -1;
  bool leader_reaped_ = false;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto firefox = find_in_path("firefox-esr");
    if (!firefox) GTEST_SKIP() << "firefox-esr is not installed (scripts/setup installs it)";
    firefox_ = *firefox;

    // The host with the fake engine beside it, so that the launch requests
    // start something that records how it was started.
    host_ = engines_.copy_program(ZENK_HOSTBRIDGE_PROGRAM, "hostbridge");
    engine_ = engines_.add_fake_engine();
    const std::string reporter = engines_.copy_program(ZENK_REPORT_HOST, "report_host");

    fs::create_directories(home() / ".mozilla/native-messaging-hosts");
    write_host_manifest("zenk.hostbridge", host_);
    write_host_manifest("zenk.hostbridge_report", reporter);
    temp_.write("home/.config/Talvorn/Quorvex/install_id.json",
                std::string(R"({"installation_id":")") + kInstallId + "\"}");

    // The unsigned extension lies in the profile's extensions/ folder under
    // its id; user.js lets the browser take it and turns the network off.
    const fs::path files = ZENK_BROWSER_TEST_FILES;
    fs::create_directories(profile() / "extensions");
    fs::copy(files / "extension", profile() / "extensions" / kExtensionId,
             fs::copy_options::recursive);
    fs::copy_file(files / "user.js", profile() / "user.js");
  }

  fs::path home() const { return temp_.path() / "home"; }
  fs::path profile() const { return temp_.path() / "profile"; }
  fs::path report() const { return home() / "hostbridge-report.json"; }
  std::string log() const { return (temp_.path() / "browser.log").string(); }

  void write_host_manifest(const std::string& name, const std::string& program) const {
    const nlohmann::json manifest = {{"name", name},
                                     {"description", "hostbridge browser test"},
                                     {"path", program},
                                     {"type", "stdio"},
                                     {"allowed_extensions", {kExtensionId}}};
    temp_.write("home/.mozilla/native-messaging-hosts/" + name + ".json", manifest.dump());
  }

  // The browser's environment: this one's, with a HOME (and the folders
  // below it) of the test's own, no display and no crash reporter.
  std::vector<std::string> environment(std::vector<std::string> extra = {}) const {
    const std::vector<std::string> dropped = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                              "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                                              "ZENK_ENGINE", "ZENK_PROFILE"};
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) out.push_back(entry);
    }
    const std::string h = home().string();
    for (std::string e : {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                          "XDG_CACHE_HOME=" + h + "/.cache", "XDG_DATA_HOME=" + h + "/.local/share",
                          std::string("MOZ_HEADLESS=1"), std::string("MOZ_CRASHREPORTER_DISABLE=1")}) {
      out.push_back(std::move(e));
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }

  // Waits for the extension's report while the browser runs, then checks
  // every reply and the engine starts of the launch requests.
  void expect_every_reply(ProcessGroup& browser) {
    ASSERT_TRUE(testing::eventually([&] { return fs::exists(report()) || !browser.running(); }));
    ASSERT_TRUE(fs::exists(report())) << "the browser ended without a report:\n" << read_file(log());
    const nlohmann::json doc = nlohmann::json::parse(read_file(report()), nullptr, false);
    ASSERT_TRUE(doc.contains("results")) << doc.dump();

    std::map<std::string, std::vector<std::string>> channels;
    for (const auto& row : doc["results"]) {
      const std::string name = row[0], channel = row[1], reply = row[2];
      channels[name].push_back(channel);
      const auto expected = kReplies.find(name);
      if (expected == kReplies.end()) {
        ADD_FAILURE() << "a request with no expected reply: " << name;
        continue;
      }
      EXPECT_EQ(reply, reply_text(expected->second)) << name << " through " << channel;
    }
    for (const auto& [name, expected] : kReplies) {
      EXPECT_EQ(channels[name], (std::vector<std::string>{"sendNativeMessage", "connectNative"}))
          << name;
    }

    // Each launch request ran twice; the host does not wait for the engine,
    // so the records may come in any order.
    std::vector<std::vector<std::string>> starts;
    EXPECT_TRUE(testing::eventually([&] { return testing::read_engine_calls(engine_).size() >= 4; }));
    for (const auto& call : testing::read_engine_calls(engine_)) starts.push_back(call.arguments);
    std::sort(starts.begin(), starts.end());
    const std::vector<std::string> normal = {"-osint", "-url", "https://example.org/"};
    const std::vector<std::string> private_window = {"-osint", "-private-window",
                                                     "https://example.org/a%20b"};
    EXPECT_EQ(starts, (std::vector<std::vector<std::string>>{private_window, private_window,
                                                             normal, normal}));
  }

  testing::TempFolder temp_{"zenk-browser"};
  testing::EngineFolder engines_;
  std::string firefox_;
  std::string host_;
  std::string engine_;
};

TEST_F(BrowserTest, EveryRequestThroughBothCallsGetsTheDocumentedReply) {
  ProcessGroup browser({firefox_, "--headless", "--no-remote", "-profile", profile().string(),
                        "about:blank"},
                       environment(), log());
  expect_every_reply(browser);
}

TEST_F(BrowserTest, TheLauncherStartsTheBrowserAsItsEngine) {
  ProcessGroup launcher({ZENK_TEST_LAUNCHER, "--headless", "--no-remote", "about:blank"},
                        environment({"ZENK_ENGINE=" + firefox_, "ZENK_PROFILE=" + profile().string()}),
                        log());
  // The launcher starts the engine and ends; the browser goes on in the group.
  EXPECT_EQ(launcher.wait_leader(), 0) << read_file(log());
  expect_every_reply(launcher);
}

}  // namespace
}  // namespace zenk::hostbridge
