// "zenk-sign manifest" run as a process: its manifest passes the launcher's
// own integrity check, with the same skip rule.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/platform/process.h"
#include "testing/support/temp_home.h"
#include "vault/src/update/integrity/integrity_check.h"

namespace zenk::sign {
namespace {

namespace fs = std::filesystem;

class ManifestCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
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

}  // namespace
}  // namespace zenk::sign
