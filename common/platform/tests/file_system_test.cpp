#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/platform/file.h"
#include "common/platform/file_operations.h"
#include "common/platform/file_status.h"
#include "common/platform/folder_listing.h"
#include "common/platform/mapped_file.h"
#include "common/platform/profile_lock.h"
#include "common/platform/whole_file.h"
#include "testing/core/eventually.h"
#include "testing/support/temp_home.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

using FileSystemTest = testing::TempFolderTest;

#if defined(_WIN32)

constexpr int kNotFound = ERROR_FILE_NOT_FOUND;

// Symbolic links and junctions: Wine makes a symbolic link a Unix link,
// which its file listing does not report as a reparse point, so whether a
// name surrogate is told from a folder (and followed by file_status) only a
// real Windows machine can show. The test runs there and is skipped here.
bool make_symbolic_link(const fs::path& target, const fs::path& link, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags)) return false;
  WIN32_FIND_DATAW data{};
  const HANDLE found = ::FindFirstFileW(link.wstring().c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  ::FindClose(found);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

constexpr const char* kNoReparsePoints =
    "symbolic links are not reparse points here (Wine, or no right to make them): "
    "only a real Windows machine shows how links are listed and followed";

TEST_F(FileSystemTest, StatusTellsFilesFoldersAndDevices) {
  write("f", "12345");
  fs::create_directory(dir_ / "d");
  EXPECT_EQ(file_status(path("f"))->size, 5u);
  EXPECT_EQ(file_status(path("f"))->kind, FileKind::kFile);
  EXPECT_EQ(file_status(path("d"))->kind, FileKind::kFolder);
  EXPECT_EQ(file_status("NUL")->kind, FileKind::kOther);
  EXPECT_EQ(file_status(path("missing")).error(), kNotFound);
  EXPECT_EQ(file_status(path("no/such")).error(), static_cast<int>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(is_existing_file(path("f")));
  EXPECT_FALSE(is_existing_file(path("d")));
  EXPECT_FALSE(is_existing_file(path("missing")));
  // A file held open without sharing still has readable metadata.
  const HANDLE held = ::CreateFileW((dir_ / "f").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(file_status(path("f"))->size, 5u);
  ::CloseHandle(held);
}

TEST_F(FileSystemTest, StatusFollowsLinks) {
  write("f", "12345");
  fs::create_directory(dir_ / "d");
  if (!make_symbolic_link(dir_ / "f", dir_ / "to-f", false) ||
      !make_symbolic_link(dir_ / "d", dir_ / "to-d", true)) {
    GTEST_SKIP() << kNoReparsePoints;
  }
  EXPECT_EQ(file_status(path("to-f"))->kind, FileKind::kFile);
  EXPECT_EQ(file_status(path("to-f"))->size, 5u);
  EXPECT_EQ(file_status(path("to-d"))->kind, FileKind::kFolder);
}

TEST_F(FileSystemTest, ListingIncludesHiddenAndSystemEntries) {
  fs::create_directory(dir_ / "d");
  write(".dot", "");
  write("hidden", "");
  ASSERT_TRUE(::SetFileAttributesW((dir_ / "hidden").wstring().c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  auto entries = list_folder(dir_.string());
  ASSERT_TRUE(entries.has_value());
  std::map<std::string, EntryKind> kinds;
  for (const auto& e : *entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{".dot", EntryKind::kOther},
                                                     {"d", EntryKind::kFolder},
                                                     {"hidden", EntryKind::kOther}}));
  EXPECT_TRUE(list_folder(path("d"))->empty());
  EXPECT_TRUE(list_folder(path("d") + "\\\\")->empty());
  EXPECT_EQ(list_folder(path("missing")).error(), static_cast<int>(ERROR_PATH_NOT_FOUND));
  ::SetFileAttributesW((dir_ / "hidden").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystemTest, ListingTellsNameSurrogatesFromFolders) {
  fs::create_directory(dir_ / "d");
  if (!make_symbolic_link(dir_ / "d", dir_ / "link-to-d", true)) GTEST_SKIP() << kNoReparsePoints;
  auto entries = list_folder(dir_.string());
  ASSERT_TRUE(entries.has_value());
  std::map<std::string, EntryKind> kinds;
  for (const auto& e : *entries) kinds[e.name] = e.kind;
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"d", EntryKind::kFolder},
                                                     {"link-to-d", EntryKind::kLink}}));
}

TEST_F(FileSystemTest, CreatesFoldersWithParents) {
  EXPECT_TRUE(create_folders(path("a/b//c/")).has_value());
  EXPECT_TRUE(fs::is_directory(dir_ / "a/b/c"));
  EXPECT_TRUE(create_folders(path("x\\y\\z")).has_value());
  EXPECT_TRUE(fs::is_directory(dir_ / "x/y/z"));
  EXPECT_TRUE(create_folders(path("a/b")).has_value());  // exists: success
  write("file", "x");
  EXPECT_FALSE(create_folders(path("file")).has_value());
  EXPECT_FALSE(create_folders(path("file/sub")).has_value());
  // A drive root is never created, only what lies below it.
  EXPECT_TRUE(create_folders("C:\\").has_value());
}

TEST_F(FileSystemTest, CopyReplacesAndKeepsAttributes) {
  const auto from = write("prog.exe", "MZ program");
  ASSERT_TRUE(::SetFileAttributesW((dir_ / "prog.exe").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  write("copy.exe", "old contents that are longer");
  // A leftover under the temporary name of an earlier copy is replaced.
  write("copy.exe.part-" + std::to_string(::GetCurrentProcessId()), "leftover");
  ASSERT_TRUE(copy_file(from, path("copy.exe")).has_value());
  EXPECT_EQ(*read_whole_file(path("copy.exe")), "MZ program");
  EXPECT_NE(::GetFileAttributesW((dir_ / "copy.exe").wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_FALSE(fs::exists(dir_ / ("copy.exe.part-" + std::to_string(::GetCurrentProcessId()))));
  EXPECT_EQ(copy_file(path("missing"), path("x")).error(), kNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  ::SetFileAttributesW((dir_ / "prog.exe").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesW((dir_ / "copy.exe").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileSystemTest, WholeFileRoundTripAndDelete) {
  ASSERT_TRUE(write_whole_file(path("r"), "long first text").has_value());
  ASSERT_TRUE(write_whole_file(path("r"), "short").has_value());  // truncates
  EXPECT_EQ(*read_whole_file(path("r")), "short");
  // Windows does not open a folder as a file.
  EXPECT_EQ(read_whole_file(dir_.string()).error(), static_cast<int>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(delete_file(path("r")).has_value());
  EXPECT_EQ(read_whole_file(path("r")).error(), kNotFound);
  EXPECT_EQ(delete_file(path("r")).error(), kNotFound);
}

TEST_F(FileSystemTest, WholeFileReadsWhileAWriterHoldsIt) {
  write("shared", "text");
  // A writer that lets others read (the browser side writing pending.json).
  const HANDLE writer = ::CreateFileW((dir_ / "shared").wstring().c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(*read_whole_file(path("shared")), "text");
  ::CloseHandle(writer);
  // A holder that shares nothing keeps every reader out.
  const HANDLE locker = ::CreateFileW((dir_ / "shared").wstring().c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_whole_file(path("shared")).error(), static_cast<int>(ERROR_SHARING_VIOLATION));
  ::CloseHandle(locker);
}

TEST_F(FileSystemTest, LockFileInUseWhileHeldWithoutSharing) {
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // absent
  write("parent.lock", "");
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // nobody holds it
  {
    // Windows share modes apply to every open, also within one process, so
    // the engine's hold can be shown here; a read open is refused.
    auto held = HeldLock::acquire(path("parent.lock"));
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(lock_file_in_use(path("parent.lock")));
  }
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));
  // A holder that lets others read does not count as the engine.
  const HANDLE reader = ::CreateFileW((dir_ / "parent.lock").wstring().c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));
  ::CloseHandle(reader);
}

#else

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

TEST_F(FileSystemTest, LockFileNotInUseWithoutOtherHolder) {
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // absent
  write("parent.lock", "");
  EXPECT_FALSE(lock_file_in_use(path("parent.lock")));  // nobody holds it
  // A holder in another process is covered by the launcher's end-to-end
  // tests (fcntl locks never conflict within one process).
  auto held = HeldLock::acquire(path("parent.lock"));
  EXPECT_TRUE(held.has_value());
}

#endif

TEST_F(FileSystemTest, MapsTheWholeOpenFileAndOutlivesIt) {
  const std::string bytes(70000, 'z');
  std::optional<MappedFile> mapped;
  {
    auto file = ReadOnlyFile::open(write("big", bytes));
    ASSERT_TRUE(file.has_value());
    auto view = MappedFile::map(*file);
    ASSERT_TRUE(view.has_value());
    mapped.emplace(std::move(*view));
  }
  EXPECT_EQ(std::string(mapped->bytes().begin(), mapped->bytes().end()), bytes);
  auto empty = ReadOnlyFile::open(write("empty", ""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(MappedFile::map(*empty).has_value());
}

#if !defined(_WIN32)
// True when the page that holds `view`'s byte at `offset` is in memory.
bool resident(const MappedFile& view, std::size_t offset) {
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* at = const_cast<std::uint8_t*>(view.bytes().data() + offset / page * page);
  unsigned char in_memory = 0;
  return ::mincore(at, 1, &in_memory) == 0 && (in_memory & 1) != 0;
}

TEST_F(FileSystemTest, PrefetchReadsAFileThatIsNotInMemoryYet) {
  // The test for "cached" must not itself read the first page in (a plain
  // read would, and the file would then never be prefetched): the whole
  // file comes in, not just the read-ahead around a first fault.
  const std::size_t size = 8 * 1024 * 1024;
  const std::string name = write("cold", std::string(size, 'c'));
  {
    const int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  auto file = ReadOnlyFile::open(name);
  ASSERT_TRUE(file.has_value());
  auto view = MappedFile::map(*file);
  ASSERT_TRUE(view.has_value());
  if (resident(*view, 0) || resident(*view, size - 1)) {
    GTEST_SKIP() << "this file system keeps the file in memory (tmpfs?)";
  }
  view->prefetch_if_not_cached(*file);
  EXPECT_TRUE(testing::eventually([&] { return resident(*view, size - 1); },
                                  std::chrono::seconds(30)));
}
#endif

}  // namespace
}  // namespace zenk::platform
