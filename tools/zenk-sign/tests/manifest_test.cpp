// "zenk-sign manifest" run as a process: its manifest passes the launcher's
// own integrity check, with the same skip rule; what interrupted writes left
// in the folder is removed (the manifest's own) or refused (anything else).

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "common/platform/process.h"
#include "testing/core/captured_run.h"
#include "testing/support/temp_home.h"
#include "update/integrity/integrity_check.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/support/small_file_system.h"
#endif

namespace zenk::sign {
namespace {

namespace fs = std::filesystem;

class ManifestCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    populate();
  }
  void populate() const {
    for (const char* name : {"zenk-browser", "engine/zenk.exe", "engine/res/a.pak", "unins000.exe",
                             "sub/unins000.exe"}) {
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << name;
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs zenk-sign with `args`; returns its exit status.
  int sign(const std::vector<std::string>& args) {
    std::vector<std::string> command_line = {"manifest"};
    for (const auto& arg : args) command_line.push_back(arg);
    auto p = platform::Process::start(ZENK_SIGN_EXE, command_line);
    EXPECT_TRUE(p.has_value());
    EXPECT_EQ(p->wait(), true);
    return static_cast<int>(p->exit_code().value_or(255));
  }
  std::string key(const char* name) const { return std::string(ZENK_TEST_KEYS_DIR) + "/" + name; }

  testing::TempFolder temp_{"zenk-manifest-test"};
  fs::path root_;
};

TEST_F(ManifestCommandTest, ManifestPassesTheCheck) {
  ASSERT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", "--version", "1.4.0",
                  root_.string()}),
            0);
  EXPECT_EQ(update::verify_install(root_.string(), update::owner_keys()), update::IntegrityReport{});
  EXPECT_EQ(update::installed_version(root_.string()), "1.4.0");
  std::stringstream text;
  text << std::ifstream(root_ / "zenk-integrity.json").rdbuf();
  // The root-level uninstaller is left out, the one in a subfolder is listed.
  EXPECT_EQ(text.str().find("\"unins000.exe\""), std::string::npos);

  // Signing again replaces the manifest; a change is then found.
  ASSERT_EQ(sign({"--key", key("test-main.key"), "--signer", "main", "--version", "1.4.1",
                  root_.string()}),
            0);
  std::ofstream(root_ / "engine/zenk.exe") << "changed";
  EXPECT_EQ(update::verify_install(root_.string(), update::owner_keys()),
            update::IntegrityReport{"changed: engine/zenk.exe"});
}

TEST_F(ManifestCommandTest, RefusesBadInput) {
  EXPECT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", "--version", "1.4",
                  root_.string()}),
            1);
  EXPECT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", root_.string()}), 2);
  EXPECT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", "--version", "1.0.0",
                  (root_ / "missing").string()}),
            1);
  EXPECT_FALSE(fs::exists(root_ / "zenk-integrity.json"));
}

TEST_F(ManifestCommandTest, RefusesAFolderLink) {
#if defined(_WIN32)
  GTEST_SKIP() << "makes a folder link, which Wine cannot (and Windows only with a right)";
#endif
  fs::create_directory_symlink(root_ / "engine", root_ / "engine-link");  // cannot be hashed
  EXPECT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", "--version", "1.0.0",
                  root_.string()}),
            1);
  EXPECT_FALSE(fs::exists(root_ / "zenk-integrity.json"));
}

// Temp files of atomic writes in the folder to sign: those of the manifest's
// own write that ended processes left are removed before the walk; any other
// (another file's, or one whose writer still runs) is refused by name.
class StrayFilesTest : public ManifestCommandTest {
 protected:
  void SetUp() override {
    ManifestCommandTest::SetUp();
    // The id of a process that has ended; its handle stays open, which on
    // Windows keeps the id from being reused during the test.
    auto ended = platform::Process::start(ZENK_PROCESS_PROBE, {"exit", "0"});
    ASSERT_TRUE(ended.has_value());
    ASSERT_EQ(ended->wait(), true);
    dead_ = std::to_string(ended->id());
    ended_.emplace(*std::move(ended));
  }
  void plant(const std::string& name) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << "left";
  }
  // Runs "zenk-sign manifest" on root_, capturing its diagnostics.
  zenk::testing::CapturedRun sign_captured() const {
    const auto run = zenk::testing::run_captured(
        ZENK_SIGN_EXE,
        {"manifest", "--key", key("test-test.key"), "--signer", "test", "--version", "1.4.0",
         root_.string()},
        "");
    EXPECT_TRUE(run.has_value());
    return run.value_or(zenk::testing::CapturedRun{255, "", "", ""});
  }

  std::string dead_;
  std::optional<platform::Process> ended_;
};

TEST_F(StrayFilesTest, LeftoversOfTheManifestsOwnWriteAreRemoved) {
  // Five killed runs, and a folder of such a name, which is not theirs to
  // remove (and, empty, not listed). Names that only look alike are files.
  for (int n = 0; n < 5; ++n) plant("zenk-integrity.json.new-" + dead_ + "-" + std::to_string(n));
  fs::create_directory(root_ / ("zenk-integrity.json.new-" + dead_ + "-5"));
  for (const char* name : {"notes.part-one", "a.new-12", "engine/b.part-12x", "c.new-012-1"}) {
    plant(name);
  }
  const auto run = sign_captured();
  ASSERT_EQ(run.exit_code, 0u) << run.error;
  for (int n = 0; n < 5; ++n) {
    EXPECT_FALSE(fs::exists(root_ / ("zenk-integrity.json.new-" + dead_ + "-" + std::to_string(n))));
  }
  EXPECT_TRUE(fs::is_directory(root_ / ("zenk-integrity.json.new-" + dead_ + "-5")));
  EXPECT_EQ(update::verify_install(root_.string(), update::owner_keys()), update::IntegrityReport{});
}

TEST_F(StrayFilesTest, OtherTempFilesAreRefusedByName) {
  const std::string self = std::to_string(platform::current_process_id());
  const std::vector<std::string> strays = {
      "engine/omni.ja.part-" + dead_,              // a copy of earlier builds
      "zenk-browser.part-" + dead_ + "-0",         // a copy
      "engine/res/a.pak.new-" + dead_ + "-2",      // another file's replacement
      "notes.json.new-" + dead_ + "-1",            // another file's, beside the manifest
      "sub/zenk-integrity.json.new-" + dead_ + "-1",  // not the manifest's: a subfolder
      "zenk-integrity.json.new-" + self + "-0",    // the manifest's, but its writer runs
      "unins000.dat.part-" + dead_,                // skipped by the check, still a stray
  };
  for (const std::string& stray : strays) {
    SCOPED_TRACE(stray);
    plant(stray);
    const auto run = sign_captured();
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_NE(run.error.find("left by interrupted writes"), std::string::npos) << run.error;
    EXPECT_NE(run.error.find(stray), std::string::npos) << run.error;
    EXPECT_TRUE(fs::exists(root_ / stray));
    EXPECT_FALSE(fs::exists(root_ / "zenk-integrity.json"));
    fs::remove(root_ / stray);
  }
  // All at once: the first five in walk order are named, the rest counted.
  for (const std::string& stray : strays) plant(stray);
  const auto run = sign_captured();
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_NE(run.error.find("): engine/omni.ja.part-" + dead_ + ", engine/res/a.pak.new-" + dead_ +
                           "-2, notes.json.new-"),
            std::string::npos)
      << run.error;
  EXPECT_NE(run.error.find(", unins000.dat.part-" + dead_ + " and 2 more"), std::string::npos)
      << run.error;
}

#if !defined(_WIN32)
TEST_F(StrayFilesTest, AFolderAtTheFirstTempNameDoesNotStopTheWrite) {
  // The shell makes the folder at the first name that the tool's write
  // tries (its pid is the shell's, kept by exec) and then becomes the tool.
  const auto run = zenk::testing::run_captured(
      "/bin/sh",
      {"-c", "mkdir \"$1/zenk-integrity.json.new-$$-0\" && exec \"$0\" manifest --key \"$2\" "
             "--signer test --version 1.4.0 \"$1\"",
       ZENK_SIGN_EXE, root_.string(), key("test-test.key")},
      "");
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->exit_code, 0u) << run->error;
  EXPECT_EQ(update::verify_install(root_.string(), update::owner_keys()), update::IntegrityReport{});
  std::size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(root_)) {
    if (entry.path().filename().string().starts_with("zenk-integrity.json.new-")) {
      EXPECT_TRUE(entry.is_directory());
      ++folders;
    }
  }
  EXPECT_EQ(folders, 1u);
}

TEST_F(StrayFilesTest, AFileSizeLimitIsAnErrorNotAKill) {
  // No SIGXFSZ handling from the test: the tool must ignore it itself.
  const auto run = zenk::testing::run_captured(
      "/bin/sh",
      {"-c", "ulimit -f 0; exec \"$0\" manifest --key \"$2\" --signer test --version 1.4.0 "
             "\"$1\"",
       ZENK_SIGN_EXE, root_.string(), key("test-test.key")},
      "");
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->exit_code, 1u) << run->error;
  EXPECT_NE(run->error.find("File too large"), std::string::npos) << run->error;
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("zenk-integrity.json"))
        << entry.path();
  }
}
#endif

#if !defined(_WIN32)
// Re-signing where the new manifest does not fit leaves the old one whole and
// no new file beside it: on a really full disk (when the test may mount one)
// and under a file size limit that cuts the write short.
class ManifestOnFullDiskTest : public ManifestCommandTest {
 protected:
  // 40 more files, so the next manifest is larger.
  void add_files() const {
    for (int i = 0; i < 40; ++i) std::ofstream(root_ / ("more-" + std::to_string(i))) << i;
  }
  // Signs root_ again in a child whose file size limit is `limit` bytes (0:
  // none); returns the exit status.
  int resign_larger(rlim_t limit) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (limit != 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fsize);
      }
      execl(ZENK_SIGN_EXE, ZENK_SIGN_EXE, "manifest", "--key", key("test-test.key").c_str(),
            "--signer", "test", "--version", "1.4.1", root_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string manifest() const {
    std::stringstream text;
    text << std::ifstream(root_ / "zenk-integrity.json", std::ios::binary).rdbuf();
    return text.str();
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("zenk-integrity.json.")) out.push_back(name);
    }
    return out;
  }
  void sign_first() {
    ASSERT_EQ(sign({"--key", key("test-test.key"), "--signer", "test", "--version", "1.4.0",
                    root_.string()}),
              0);
  }
};

TEST_F(ManifestOnFullDiskTest, SizeLimitKeepsTheOldManifest) {
  sign_first();
  const std::string before = manifest();
  add_files();
  EXPECT_EQ(resign_larger(before.size() + 16), 1);
  EXPECT_EQ(manifest(), before);
  EXPECT_EQ(update::verify_install(root_.string(), update::owner_keys())->size(), 40u);  // "added: more-N"
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(ManifestOnFullDiskTest, FullDiskKeepsTheOldManifest) {
  const testing::SmallFileSystem disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why_not();
  root_ = fs::path(disk.path()) / "install";
  populate();
  sign_first();
  const std::string before = manifest();
  add_files();
  disk.fill(0);
  EXPECT_EQ(resign_larger(0), 1);
  EXPECT_EQ(manifest(), before);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace zenk::sign
