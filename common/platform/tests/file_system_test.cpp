#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/platform/file_operations.h"
#include "common/platform/file_status.h"
#include "common/platform/folder_listing.h"
#include "common/platform/mapped_file.h"
#include "common/platform/profile_lock.h"
#include "common/platform/whole_file.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zenk-fs-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  fs::path dir_;
};

TEST_F(FileSystemTest, StatusFollowsLinksAndTellsFolders) {
  write("f", "12345");
  fs::create_directory(dir_ / "d");
  fs::create_symlink(dir_ / "f", dir_ / "to-f");
  fs::create_symlink(dir_ / "d", dir_ / "to-d");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");

  EXPECT_EQ(file_status(path("f"))->size, 5u);
  EXPECT_EQ(file_status(path("to-f"))->kind, FileKind::kFile);
  EXPECT_EQ(file_status(path("to-d"))->kind, FileKind::kFolder);
  EXPECT_EQ(file_status(path("dangling")).error(), ENOENT);
  EXPECT_TRUE(is_existing_file(path("to-f")));
  EXPECT_FALSE(is_existing_file(path("to-d")));
  EXPECT_FALSE(is_existing_file(path("missing")));
}

TEST_F(FileSystemTest, ListingTellsLinksFromFolders) {
  fs::create_directory(dir_ / "d");
  write(".hidden", "");
  fs::create_symlink(dir_ / "d", dir_ / "link-to-d");
  auto entries = list_folder(dir_.string());
  ASSERT_TRUE(entries.has_value());
  std::map<std::string, EntryKind> kinds;
  for (const auto& e : *entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{
                       {".hidden", EntryKind::kOther},
                       {"d", EntryKind::kFolder},
                       {"link-to-d", EntryKind::kLink}}));
  EXPECT_TRUE(list_folder(path("d"))->empty());
  EXPECT_EQ(list_folder(path("missing")).error(), ENOENT);
}

TEST_F(FileSystemTest, CreatesFoldersWithParents) {
  EXPECT_TRUE(create_folders(path("a/b//c/")).has_value());
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
  EXPECT_TRUE(create_folders(path("a/b")).has_value());  // exists: success
  write("file", "x");
  EXPECT_FALSE(create_folders(path("file")).has_value());
  EXPECT_FALSE(create_folders(path("file/sub")).has_value());
}

TEST_F(FileSystemTest, CopyReplacesAndKeepsMode) {
  const auto from = write("prog", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(from.c_str(), 0755), 0);
  write("copy", "old contents that are longer");
  ASSERT_TRUE(copy_file(from, path("copy")).has_value());
  EXPECT_EQ(*read_whole_file(path("copy")), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(dir_ / "copy").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(copy_file(path("missing"), path("x")).error(), ENOENT);
  // A link planted at the target (or its temporary name) redirects nothing.
  write("victim", "keep");
  fs::create_symlink(dir_ / "victim", dir_ / "planted");
  fs::create_symlink(dir_ / "victim", dir_ / ("planted.part-" + std::to_string(::getpid())));
  ASSERT_TRUE(copy_file(from, path("planted")).has_value());
  EXPECT_EQ(*read_whole_file(path("victim")), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_ / "planted"));
  EXPECT_EQ(*read_whole_file(path("planted")), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(FileSystemTest, WholeFileRoundTripAndDelete) {
  ASSERT_TRUE(write_whole_file(path("r"), "long first text").has_value());
  ASSERT_TRUE(write_whole_file(path("r"), "short").has_value());  // truncates
  EXPECT_EQ(*read_whole_file(path("r")), "short");
  EXPECT_EQ(read_whole_file(dir_.string()).error(), EISDIR);
  EXPECT_TRUE(delete_file(path("r")).has_value());
  EXPECT_EQ(read_whole_file(path("r")).error(), ENOENT);
  EXPECT_EQ(delete_file(path("r")).error(), ENOENT);
}

TEST_F(FileSystemTest, MapsWholeFile) {
  const std::string bytes(70000, 'z');
  auto mapped = MappedFile::map(write("big", bytes));
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(std::string(mapped->bytes().begin(), mapped->bytes().end()), bytes);
  EXPECT_FALSE(MappedFile::map(write("empty", "")).has_value());
  EXPECT_EQ(MappedFile::map(dir_.string()).error(), EISDIR);
}

TEST_F(FileSystemTest, LockFileNotInUseWithoutOtherHolder) {
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // absent
  write("parent.lock", "");
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // nobody holds it
  // A holder in another process is covered by the launcher's end-to-end
  // tests (fcntl locks never conflict within one process).
  auto held = HeldLock::acquire(path("parent.lock"));
  EXPECT_TRUE(held.has_value());
}

}  // namespace
}  // namespace zenk::platform
