// The POSIX DpapiProvider: its master key file, other users and its blob
// format, in a temporary home.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/device_key/posix/master_key.h"
#include "common/device_key/tests/dpapi_provider_fixture.h"
#include "common/platform/env.h"
#include "testing/core/latch.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

// What only the POSIX stand-in has: its master key file below the home,
// other users as other data folders, and its blob format.
class PosixDpapiProviderTest : public DpapiProviderTest {
 protected:
  fs::path root() const { return home_.root(); }

  static void use_data_home(const fs::path& folder) {
    set_env("XDG_DATA_HOME", folder.string());
  }

  static unsigned mode_of(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  static std::vector<char> contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(PosixDpapiProviderTest, FreshNonceEveryWrap) {
  // Two blobs of one key differ and both open.
  const auto key = key_bytes(1);
  const auto blob = wrapped(key);
  const auto again = wrapped(key);
  EXPECT_NE(again, blob);
  EXPECT_TRUE(provider_.unwrap(again, kEntropy).has_value());
}

TEST_F(PosixDpapiProviderTest, CreatesOnePrivateMasterKey) {
  const fs::path folder = root() / "data" / "zenk";
  const fs::path key_file = folder / "device.key";
  ASSERT_FALSE(fs::exists(key_file));
  const auto blob = wrapped(key_bytes(1));
  ASSERT_TRUE(fs::is_regular_file(key_file));
  EXPECT_EQ(fs::file_size(key_file), 32u);
  EXPECT_EQ(mode_of(key_file), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(root() / "data"), 0700u);  // created for the key, so private too

  // Later wraps reuse the key; nothing but the key is left in the folder.
  const std::vector<char> first = contents(key_file);
  wrapped(key_bytes(2));
  EXPECT_EQ(contents(key_file), first);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(unwrap_error(blob), "unwrapped");
}

TEST_F(PosixDpapiProviderTest, FallsBackToHomeWithoutAnAbsoluteDataHome) {
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    SCOPED_TRACE(xdg ? xdg : "(unset)");
    if (xdg != nullptr) {
      set_env("XDG_DATA_HOME", xdg);
    } else {
      unset_env("XDG_DATA_HOME");
    }
    wrapped(key_bytes(1));
    EXPECT_TRUE(fs::is_regular_file(root() / ".local/share/zenk/device.key"));
  }
  EXPECT_FALSE(fs::exists(root() / "data"));
}

// Without a usable HOME (unset, empty or relative) the home folder comes
// from the user database. Only the path is asked for: nothing is written
// into the real home.
TEST_F(PosixDpapiProviderTest, FindsTheHomeFolderWithoutHome) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string expected = std::string(user->pw_dir) + "/.local/share/zenk/device.key";
  const std::optional<std::string> home = get_env("HOME");
  unset_env("XDG_DATA_HOME");
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value != nullptr) {
      set_env("HOME", value);
    } else {
      unset_env("HOME");
    }
    EXPECT_EQ(posix::master_key_path().value_or("failed"), expected);
  }
  if (home) set_env("HOME", *home);
  EXPECT_EQ(posix::master_key_path().value_or("failed"),
            home.value_or("") + "/.local/share/zenk/device.key");
}

// Another user is another master key: a blob copied there does not open,
// and unwrapping never creates a master key where there is none.
TEST_F(PosixDpapiProviderTest, AnotherUserCannotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  use_data_home(root() / "other-user");
  EXPECT_EQ(unwrap_error(blob), kNotOpened);
  EXPECT_FALSE(fs::exists(root() / "other-user" / "zenk" / "device.key"));
  wrapped(key_bytes(1));  // that user's own master key
  EXPECT_EQ(unwrap_error(blob), kNotOpened);
  use_data_home(root() / "data");
  EXPECT_EQ(unwrap_error(blob), "unwrapped");
}

TEST_F(PosixDpapiProviderTest, DamagedBlobsOfTheFormatDoNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  ASSERT_EQ(blob.size(), 1 + 12 + 32 + 16u);
  std::vector<std::vector<std::uint8_t>> damaged;
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{13}, blob.size() - 1}) {
    damaged.push_back(blob);
    damaged.back()[at] ^= 0x01;  // version, nonce, ciphertext, tag
  }
  damaged.emplace_back(blob.begin(), blob.end() - 1);
  damaged.emplace_back(blob.begin(), blob.begin() + 29);  // header and a tag's worth
  damaged.emplace_back(blob.begin(), blob.begin() + 28);  // shorter than that
  damaged.emplace_back();
  for (const auto& bad : damaged) {
    SCOPED_TRACE(bad.size());
    EXPECT_EQ(unwrap_error(bad), kNotOpened);
  }
}

TEST_F(PosixDpapiProviderTest, WrapFailuresCarryTheSystemText) {
  // The data folder would have to be created below a regular file.
  std::ofstream(root() / "file") << "x";
  use_data_home(root() / "file" / "data");
  auto blob = provider_.wrap(key_bytes(1), kEntropy);
  ASSERT_FALSE(blob.has_value());
  EXPECT_EQ(blob.error().message, "CryptProtectData failed (Not a directory (os error 20))");
}

TEST_F(PosixDpapiProviderTest, MalformedMasterKeyIsNeitherUsedNorReplaced) {
  const fs::path folder = root() / "data" / "zenk";
  fs::create_directories(folder);
  std::ofstream(folder / "device.key", std::ios::binary) << std::string(31, 'k');
  auto blob = provider_.wrap(key_bytes(1), kEntropy);
  ASSERT_FALSE(blob.has_value());
  EXPECT_EQ(blob.error().message, "CryptProtectData failed (Invalid argument (os error 22))");
  EXPECT_EQ(fs::file_size(folder / "device.key"), 31u);

  // A link in the key's place is not followed.
  fs::remove(folder / "device.key");
  std::ofstream(root() / "elsewhere", std::ios::binary) << std::string(32, 'k');
  fs::create_symlink(root() / "elsewhere", folder / "device.key");
  EXPECT_FALSE(provider_.wrap(key_bytes(1), kEntropy).has_value());
}

TEST_F(PosixDpapiProviderTest, ConcurrentFirstUseCreatesOneKey) {
  constexpr int kThreads = 8;
  std::vector<std::vector<std::uint8_t>> blobs(kThreads);
  std::vector<std::string> errors(kThreads);
  testing::Latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        auto blob = provider_.wrap(key_bytes(static_cast<std::uint8_t>(i)), kEntropy);
        if (blob) {
          blobs[i] = std::move(*blob);
        } else {
          errors[i] = blob.error().message;
        }
      });
    }
  }
  // Had any thread used a key that did not end up on disk, its blob would
  // not open now.
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errors[i], "");
    auto key = provider_.unwrap(blobs[i], kEntropy);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->data()[0], i);
  }
  const fs::path folder = root() / "data" / "zenk";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zenk::platform
