// zenk-sign's refusals of a command line, each for its own reason with its
// own message and the usage text, and the usage text itself. key-update is
// the case in point: a sequence number of 0 could never take effect, and a
// new main key of any length but 32 bytes must be refused before it is
// copied anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/codec/base64.h"
#include "testing/core/captured_run.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  std::uint32_t status = 255;
  std::string out;
  std::string err;
};

class ZenkSignUsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zenk-sign-usage-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ToolRun run(const std::vector<std::string>& args) const {
    zenk::testing::CapturedRunOptions options;
    options.working_folder = dir_.string();
    auto run = zenk::testing::run_captured(ZENK_SIGN_EXE, args, "", options);
    EXPECT_TRUE(run.has_value());
    if (!run) return {};
    std::string err = run->error;
    // Windows keeps standard error in text mode; compare the POSIX form.
    for (std::size_t at = err.find("\r\n"); at != std::string::npos; at = err.find("\r\n", at)) {
      err.erase(at, 1);
    }
    return {run->exit_code, run->output, err};
  }

  // The usage block as the tool prints it after a message.
  std::string usage_text() const {
    const ToolRun r = run({});
    EXPECT_EQ(r.status, 2u);
    const std::string first = "zenk-sign: no command given\n";
    EXPECT_TRUE(r.err.starts_with(first)) << r.err;
    return r.err.substr(std::min(first.size(), r.err.size()));
  }

  std::string public_key(const std::string& key_file) const {
    const ToolRun r = run({"keygen", key_file});
    EXPECT_EQ(r.status, 0u) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  fs::path dir_;
};

TEST_F(ZenkSignUsageTest, UsageNamesEveryCommand) {
  const std::string usage = usage_text();
  EXPECT_TRUE(usage.starts_with("usage:\n")) << usage;
  for (const char* command : {"keygen", "pubkey", "public-keys", "sign", "key-update", "manifest"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(usage.find(std::string("\n  zenk-sign ") + command + " "), std::string::npos) << usage;
  }
  EXPECT_TRUE(usage.ends_with("\n")) << usage;
}

TEST_F(ZenkSignUsageTest, KeyUpdateRefusesSequenceZeroAndKeysOfOtherLengths) {
  public_key("backup.key");
  const std::string main_key = public_key("main.key");
  const std::string usage = usage_text();
  auto key_of = [](std::size_t bytes) {
    return zenk::codec::base64_encode<std::string>(std::vector<std::uint8_t>(bytes, 0x5a));
  };
  const std::string kSeq = "--seq must be a whole number from 1 to 2^64 - 1";
  const std::string kKey = "NEW_MAIN_PUBLIC_KEY must be the Base64 of a 32-byte public key";
  const struct {
    const char* name;
    std::string seq;
    std::string key;
    std::string message;
  } kCases[] = {
      {"seq 0", "0", main_key, kSeq},
      {"seq -1", "-1", main_key, kSeq},
      {"seq 2^64", "18446744073709551616", main_key, kSeq},
      {"seq not a number", "one", main_key, kSeq},
      {"an empty key", "1", "", kKey},
      {"a 31-byte key", "1", key_of(31), kKey},
      {"a 33-byte key", "1", key_of(33), kKey},
      {"a 64-byte key", "1", key_of(64), kKey},
      {"a key that is no Base64", "1", main_key.substr(1), kKey},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = run({"key-update", "--key", "backup.key", "--seq", c.seq, c.key});
    EXPECT_EQ(r.status, 2u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zenk-sign: " + c.message + "\n" + usage);
  }
  // The same command line with sequence 1 and the 32-byte key is taken.
  const ToolRun taken = run({"key-update", "--key", "backup.key", "--seq", "1", main_key});
  EXPECT_EQ(taken.status, 0u) << taken.err;
  EXPECT_TRUE(taken.out.starts_with("{")) << taken.out;
  EXPECT_EQ(taken.err, "");
}

}  // namespace
