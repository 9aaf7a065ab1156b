#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/file.h"
#include "common/platform/private_file.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zenk-file-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(FileTest, ReadsInPiecesUntilZero) {
  const std::string path = write("f", "0123456789");
  auto file = ReadOnlyFile::open(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size(), 10u);
  std::array<std::uint8_t, 4> block{};
  std::string seen;
  for (;;) {
    auto n = file->read(block);
    ASSERT_TRUE(n.has_value());
    if (*n == 0) break;
    seen.append(reinterpret_cast<const char*>(block.data()), *n);
  }
  EXPECT_EQ(seen, "0123456789");
  EXPECT_EQ(file->read(block), 0u);  // stays at the end
  EXPECT_EQ(file->read({}), 0u);
}

TEST_F(FileTest, StaysReadableAfterAnotherPartyDeletesIt) {
  const std::string path = write("f", "abc");
  auto file = ReadOnlyFile::open(path);
  ASSERT_TRUE(file.has_value());
  fs::remove(path);
  std::array<std::uint8_t, 8> block{};
  EXPECT_EQ(file->read(block), 3u);
}

TEST_F(FileTest, OpenFailuresCarryTheOsCode) {
  EXPECT_EQ(ReadOnlyFile::open((dir_ / "missing").string()).error(), ENOENT);
  EXPECT_EQ(ReadOnlyFile::open(dir_.string()).error(), EISDIR);
}

TEST_F(FileTest, MovedFromFileIsClosed) {
  auto file = ReadOnlyFile::open(write("f", "x"));
  ASSERT_TRUE(file.has_value());
  ReadOnlyFile moved = std::move(*file);
  std::array<std::uint8_t, 1> block{};
  EXPECT_EQ(file->read(block).error(), EBADF);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.read(block), 1u);
}

TEST_F(FileTest, PrivateFileIsOwnerOnlyAndNeverReplacesAnything) {
  const std::string path = (dir_ / "secret").string();
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(write_new_private_file(path, bytes).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 3);

  EXPECT_EQ(write_new_private_file(path, bytes).error(), EEXIST);
  // A link at the path, even one that points nowhere, is not followed.
  const std::string link = (dir_ / "link").string();
  ASSERT_EQ(::symlink((dir_ / "target").c_str(), link.c_str()), 0);
  EXPECT_EQ(write_new_private_file(link, bytes).error(), EEXIST);
  EXPECT_FALSE(fs::exists(dir_ / "target"));
  EXPECT_EQ(write_new_private_file((dir_ / "no" / "such").string(), bytes).error(), ENOENT);
}

}  // namespace
}  // namespace zenk::platform
