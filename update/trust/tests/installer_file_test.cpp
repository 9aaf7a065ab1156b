/*
 * Checks check_installer_file against real files on disk and compares the text of each outcome
 * with an expected string. The fixture makes a temporary directory before a test and removes it
 * afterwards; write() fills it, and error_of() turns a result into one string so that acceptance
 * and refusal compare alike. The cases pin the order of the checks: a path that does not open is
 * reported first, then a wrong size, then a wrong digest.
 */
#include "update/trust/installer_file.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/codec/hex.h"
#include "common/crypto/sha256.h"
#include "common/platform/file.h"
#include "common/platform/os_error.h"

namespace zenk::update {
namespace {

namespace fs = std::filesystem;

// SHA-256 of the empty input and of "abc" (FIPS 180-2, appendix B.1).
constexpr std::string_view kEmptySha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view kAbcSha256 =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class InstallerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at once from sharing a directory, which
    // TearDown deletes with all its contents.
    dir_ = fs::temp_directory_path() /
           ("zenk-installer-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned. Binary mode keeps the size on disk equal to bytes.size()
    // on platforms that would otherwise expand newlines.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // The text of the OS error that opening `path` gives.
  static std::string open_error(const std::string& path) {
    // The path must be one that fails to open, because error() is read without first testing for
    // success.
    return platform::os_error_text(platform::ReadOnlyFile::open(path).error());
  }

  static std::string error_of(const std::expected<void, UpdateError>& result) {
    return result ? "accepted" : result.error().display_text();
  }

  fs::path dir_;
};

TEST_F(InstallerFileTest, Cases) {
  const std::string abc = write("abc.exe", "abc");
  const std::string empty = write("empty.exe", "");
  const std::string missing = (dir_ / "missing.exe").string();
  const std::string folder = dir_.string();
  // As long as a real digest, so a refusal comes from its value and not from its length.
  const std::string wrong_digest(64, '0');
  struct Case {
    const char* name;
    // Refers to one of the strings above, which must stay alive and unchanged while the loop runs.
    const std::string& path;
    std::uint64_t size;
    std::string digest;
    // For paths that do not open, this is built at run time with open_error(), as the system's
    // wording differs between platforms.
    std::string expected;
  } cases[] = {
      {"matches", abc, 3, std::string(kAbcSha256), "accepted"},
      {"empty file, size 0, empty digest", empty, 0, std::string(kEmptySha256), "accepted"},
      {"one byte short", abc, 4, std::string(kAbcSha256), "file: size 3 != 4"},
      {"one byte long", abc, 2, std::string(kAbcSha256), "file: size 3 != 2"},
      {"size before digest", abc, 4, wrong_digest, "file: size 3 != 4"},
      {"empty file announced with bytes", empty, 1, std::string(kEmptySha256), "file: size 0 != 1"},
      {"largest size", abc, UINT64_MAX, "",
       "file: size 3 != 18446744073709551615"},
      {"digest differs", abc, 3, wrong_digest, "file: sha256"},
      {"digest 63 characters", abc, 3, std::string(kAbcSha256.substr(0, 63)), "file: sha256"},
      {"digest 65 characters", abc, 3, std::string(kAbcSha256) + "0", "file: sha256"},
      {"digest upper case", abc, 3, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
       "file: sha256"},
      {"digest empty", abc, 3, "", "file: sha256"},
      {"digest of another file", abc, 3, std::string(kEmptySha256), "file: sha256"},
      {"missing path", missing, 3, std::string(kAbcSha256),
       "file: " + open_error(missing)},
      {"a folder", folder, 0, std::string(kEmptySha256),
       "file: " + open_error(folder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(check_installer_file(c.path, c.size, c.digest)), c.expected);
  }
#if !defined(_WIN32)
  // The wording is spelled out here because the table takes its expected text from the platform
  // helpers and would not notice if they changed it.
  EXPECT_EQ(error_of(check_installer_file(missing, 0, "")),
            "file: No such file or directory (os error 2)");
#endif
}

TEST_F(InstallerFileTest, HashesAcrossBlockBoundaries) {
  // Two whole blocks and a part, with a byte pattern that shows a block
  // counted twice or dropped.
  std::string bytes(2 * kInstallerReadBlock + 17, '\0');
  // The value grows by 131/128 a step, so it does not repeat every 256 bytes: i = 43 gives 44, and
  // i = 256 gives 262, stored as 6 rather than 0.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 7);
  const std::string path = write("big.exe", bytes);
  // Hashing the whole buffer in one call gives a digest that does not depend on how the file is
  // divided when read.
  auto digest = crypto::sha256(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(digest.has_value());
  const std::string hex = codec::hex_encode(*digest);
  EXPECT_EQ(error_of(check_installer_file(path, bytes.size(), hex)), "accepted");
  bytes[kInstallerReadBlock] ^= 1;  // the first byte of the second block
  const std::string changed = write("changed.exe", bytes);
  // The size is unchanged, so only the digest can reveal the flipped bit.
  EXPECT_EQ(error_of(check_installer_file(changed, bytes.size(), hex)), "file: sha256");
}

TEST_F(InstallerFileTest, LeavesTheFileAsItWas) {
  const std::string path = write("keep.exe", "abc");
  EXPECT_EQ(error_of(check_installer_file(path, 3, std::string(64, 'f'))), "file: sha256");
  // Stops here if the file is gone, since file_size would throw.
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 3u);
}

}  // namespace
}  // namespace zenk::update
