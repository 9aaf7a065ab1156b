/*
 * Exercises read-only opening and reading, and the creation of private files, on real files in the
 * fixture's folder. The constants under the platform switch give one name to error codes that
 * differ between Windows and POSIX, so the reading tests are shared. The private-file tests are
 * written once per platform, because access shows as a DACL on one and as mode bits on the other.
 */
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/file.h"
#include "common/platform/private_file.h"
#include "testing/support/temp_home.h"
#include "testing/core/wine_detection.h"

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#else
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

using FileTest = testing::TempFolderTest;

#if defined(_WIN32)
constexpr int kMissing = ERROR_FILE_NOT_FOUND;
constexpr int kFolderOpened = ERROR_ACCESS_DENIED;  // Windows opens no folder as a file
constexpr int kClosed = ERROR_INVALID_HANDLE;
constexpr int kNulInName = ERROR_INVALID_NAME;
#else
constexpr int kMissing = ENOENT;
// A plain read-only open(2) of a folder succeeds on POSIX, so this code has to come from a further
// step inside ReadOnlyFile::open.
constexpr int kFolderOpened = EISDIR;
constexpr int kClosed = EBADF;
constexpr int kNulInName = EINVAL;
#endif

TEST_F(FileTest, ReadsInPiecesUntilZero) {
  const std::string path = write("f", "0123456789");
  auto file = ReadOnlyFile::open(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size(), 10u);
  // Four bytes against ten force at least three reads, at most 4, 4 and 2 bytes. Only the n bytes
  // reported are appended, because the rest of the block can still hold the piece before.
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
  // An empty block gives zero as well, so zero means the end of the file only when the caller
  // offered room.
  EXPECT_EQ(file->read({}), 0u);
}

TEST_F(FileTest, StaysReadableAfterAnotherPartyDeletesIt) {
  const std::string path = write("f", "abc");
  auto file = ReadOnlyFile::open(path);
  ASSERT_TRUE(file.has_value());
  // On POSIX this removes only the name, and the open descriptor keeps the data. On Windows it
  // succeeds only if the reader's handle shares delete access; otherwise fs::remove throws and the
  // test fails here.
  fs::remove(path);
  std::array<std::uint8_t, 8> block{};
  EXPECT_EQ(file->read(block), 3u);
}

TEST_F(FileTest, OpenFailuresCarryTheOsCode) {
  EXPECT_EQ(ReadOnlyFile::open((dir_ / "missing").string()).error(), kMissing);
  EXPECT_EQ(ReadOnlyFile::open(dir_.string()).error(), kFolderOpened);
  // The system would end the name at the NUL and open "f".
  EXPECT_EQ(ReadOnlyFile::open(write("f", "x") + std::string("\0y", 2)).error(), kNulInName);
}

TEST_F(FileTest, MovedFromFileIsClosed) {
  auto file = ReadOnlyFile::open(write("f", "x"));
  ASSERT_TRUE(file.has_value());
  // Only the ReadOnlyFile inside is moved from. The result object around it still holds a value,
  // so file->read below reaches the emptied file and must report a closed handle.
  ReadOnlyFile moved = std::move(*file);
  std::array<std::uint8_t, 1> block{};
  EXPECT_EQ(file->read(block).error(), kClosed);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.read(block), 1u);
}

#if defined(_WIN32)

TEST_F(FileTest, OpensWhileOthersHoldItSharedButNotWhenHeldExclusively) {
  const std::string path = write("f", "abc");
  // A writer that shares everything (a download still being written).
  const HANDLE writer = ::CreateFileW((dir_ / "f").wstring().c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Sharing is checked in both directions: the reader's open must itself allow the writer's
  // existing write access, or Windows refuses it although the writer shares everything.
  EXPECT_TRUE(ReadOnlyFile::open(path).has_value());
  ::CloseHandle(writer);
  // Share mode 0 refuses every other open while this handle lives. The writer had to be closed
  // first, or this open would itself fail with a sharing violation.
  const HANDLE locker = ::CreateFileW((dir_ / "f").wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadOnlyFile::open(path).error(), static_cast<int>(ERROR_SHARING_VIOLATION));
  ::CloseHandle(locker);
}

TEST_F(FileTest, PrivateFileNeverReplacesAnything) {
  const std::string path = (dir_ / "secret").string();
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(write_new_private_file(path, bytes).has_value());
  EXPECT_EQ(fs::file_size(path), 3u);
  EXPECT_EQ(write_new_private_file(path, bytes).error(), static_cast<int>(ERROR_FILE_EXISTS));
  EXPECT_EQ(fs::file_size(path), 3u);
  // Windows has a separate code for a missing parent folder. Getting it shows that parents are not
  // created on the way.
  EXPECT_EQ(write_new_private_file((dir_ / "no" / "such").string(), bytes).error(),
            static_cast<int>(ERROR_PATH_NOT_FOUND));
}

// The file's DACL: protected (nothing inherited from the folder) with one
// entry, full access for the current user. Wine keeps no Windows security
// descriptor on files (it reports one made from the Unix mode bits), so
// only a real Windows machine can show that the file is the owner's alone.
TEST_F(FileTest, PrivateFileIsOwnerOnly) {
  if (testing::running_under_wine()) {
    GTEST_SKIP() << "Wine keeps no security descriptor on files: only a real Windows machine "
                    "shows the owner-only DACL";
  }
  const std::string path = (dir_ / "secret").string();
  ASSERT_TRUE(write_new_private_file(path, std::vector<std::uint8_t>{1}).has_value());
  // The DACL pointer will point into the descriptor, so the one LocalFree at the end releases both
  // and dacl must not be used after it.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW((dir_ / "secret").wstring().c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                    &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  // A null DACL grants everyone full access, unlike an empty one, which grants nothing.
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &ace));
  const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  // Receives the TOKEN_USER and, behind it, the SID it points to, so the structure's own size
  // would not be enough.
  std::uint8_t user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, size, &size));
  ::CloseHandle(token);
  // The SID is stored inline in the entry, beginning at SidStart, so the address of that field is
  // the SID's address.
  EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart),
                         reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
  ::LocalFree(descriptor);
}

#else

TEST_F(FileTest, PrivateFileIsOwnerOnlyAndNeverReplacesAnything) {
  const std::string path = (dir_ / "secret").string();
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(write_new_private_file(path, bytes).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_mode also carries the file type: a regular file with these rights has 0100600, and the mask
  // leaves 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 3);

  EXPECT_EQ(write_new_private_file(path, bytes).error(), EEXIST);
  // A link at the path, even one that points nowhere, is not followed.
  const std::string link = (dir_ / "link").string();
  ASSERT_EQ(::symlink((dir_ / "target").c_str(), link.c_str()), 0);
  EXPECT_EQ(write_new_private_file(link, bytes).error(), EEXIST);
  // A create that followed the link would have made this file.
  EXPECT_FALSE(fs::exists(dir_ / "target"));
  EXPECT_EQ(write_new_private_file((dir_ / "no" / "such").string(), bytes).error(), ENOENT);
}

#endif

}  // namespace
}  // namespace zenk::platform
