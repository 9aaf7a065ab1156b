// The POSIX DpapiProvider in a temporary data folder, and the provider seam.
#include "common/device_key/dpapi_provider.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/env.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kEntropy(16, 0x5a);  // a vault id
const std::string kNotOpened =
    "this vault's device key cannot be opened by this Windows user on this PC";

std::vector<std::uint8_t> key_bytes(std::uint8_t first, std::size_t size = kDeviceKeyBytes) {
  std::vector<std::uint8_t> key(size);
  for (std::size_t i = 0; i < size; ++i) key[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

// Puts HOME and XDG_DATA_HOME inside a fresh temporary folder for one test
// and restores both afterwards.
class DpapiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = get_env("HOME");
    saved_xdg_ = get_env("XDG_DATA_HOME");
    std::string pattern = (fs::temp_directory_path() / "zenk-device-key-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    use_data_home(root_ / "data");
  }

  void TearDown() override {
    restore("HOME", saved_home_);
    restore("XDG_DATA_HOME", saved_xdg_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void use_data_home(const fs::path& folder) { ::setenv("XDG_DATA_HOME", folder.c_str(), 1); }

  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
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

  std::vector<std::uint8_t> wrapped(std::span<const std::uint8_t> key) {
    auto blob = provider_.wrap(key, kEntropy);
    EXPECT_TRUE(blob.has_value()) << (blob ? "" : blob.error().message);
    return blob.value_or(std::vector<std::uint8_t>{});
  }

  std::string unwrap_error(std::span<const std::uint8_t> blob,
                           std::span<const std::uint8_t> entropy = kEntropy) {
    auto key = provider_.unwrap(blob, entropy);
    return key ? std::string("unwrapped") : key.error().message;
  }

  DpapiProvider provider_;
  fs::path root_;
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_xdg_;
};

TEST_F(DpapiProviderTest, RoundTrip) {
  EXPECT_EQ(provider_.kind(), "dpapi");
  const auto key = key_bytes(1);
  const auto blob = wrapped(key);
  auto back = provider_.unwrap(blob, kEntropy);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(std::vector<std::uint8_t>(back->span().begin(), back->span().end()), key);

  // A fresh nonce every time: two blobs of one key differ and both open.
  const auto again = wrapped(key);
  EXPECT_NE(again, blob);
  EXPECT_TRUE(provider_.unwrap(again, kEntropy).has_value());
}

TEST_F(DpapiProviderTest, CreatesOnePrivateMasterKey) {
  const fs::path folder = root_ / "data" / "zenk";
  const fs::path key_file = folder / "device.key";
  ASSERT_FALSE(fs::exists(key_file));
  const auto blob = wrapped(key_bytes(1));
  ASSERT_TRUE(fs::is_regular_file(key_file));
  EXPECT_EQ(fs::file_size(key_file), 32u);
  EXPECT_EQ(mode_of(key_file), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(root_ / "data"), 0700u);  // created for the key, so private too

  // Later wraps reuse the key; nothing but the key is left in the folder.
  const std::vector<char> first = contents(key_file);
  wrapped(key_bytes(2));
  EXPECT_EQ(contents(key_file), first);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(unwrap_error(blob), "unwrapped");
}

TEST_F(DpapiProviderTest, FallsBackToHomeWithoutAnAbsoluteDataHome) {
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    SCOPED_TRACE(xdg ? xdg : "(unset)");
    if (xdg != nullptr) {
      ::setenv("XDG_DATA_HOME", xdg, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    wrapped(key_bytes(1));
    EXPECT_TRUE(fs::is_regular_file(root_ / "home/.local/share/zenk/device.key"));
  }
  EXPECT_FALSE(fs::exists(root_ / "data"));
}

TEST_F(DpapiProviderTest, OtherEntropyDoesNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  EXPECT_EQ(unwrap_error(blob, std::vector<std::uint8_t>(16, 0x5b)), kNotOpened);
  EXPECT_EQ(unwrap_error(blob, {}), kNotOpened);
}

// Another user is another master key: a blob copied there does not open,
// and unwrapping never creates a master key where there is none.
TEST_F(DpapiProviderTest, AnotherUserCannotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  use_data_home(root_ / "other-user");
  EXPECT_EQ(unwrap_error(blob), kNotOpened);
  EXPECT_FALSE(fs::exists(root_ / "other-user" / "zenk" / "device.key"));
  wrapped(key_bytes(1));  // that user's own master key
  EXPECT_EQ(unwrap_error(blob), kNotOpened);
  use_data_home(root_ / "data");
  EXPECT_EQ(unwrap_error(blob), "unwrapped");
}

TEST_F(DpapiProviderTest, DamagedBlobsDoNotUnwrap) {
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

// The provider wraps any length, as the system call does; only unwrap insists
// on 32 bytes.
TEST_F(DpapiProviderTest, KeysOfAnotherSizeUnwrapToTheSizeError) {
  for (std::size_t size : {0u, 16u, 31u, 33u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(unwrap_error(wrapped(key_bytes(1, size))), "device key has the wrong size");
  }
}

TEST_F(DpapiProviderTest, WrapFailuresCarryTheSystemText) {
  // The data folder would have to be created below a regular file.
  std::ofstream(root_ / "file") << "x";
  use_data_home(root_ / "file" / "data");
  auto blob = provider_.wrap(key_bytes(1), kEntropy);
  ASSERT_FALSE(blob.has_value());
  EXPECT_EQ(blob.error().message, "CryptProtectData failed (Not a directory (os error 20))");
}

TEST_F(DpapiProviderTest, MalformedMasterKeyIsNeitherUsedNorReplaced) {
  const fs::path folder = root_ / "data" / "zenk";
  fs::create_directories(folder);
  std::ofstream(folder / "device.key", std::ios::binary) << std::string(31, 'k');
  auto blob = provider_.wrap(key_bytes(1), kEntropy);
  ASSERT_FALSE(blob.has_value());
  EXPECT_EQ(blob.error().message, "CryptProtectData failed (Invalid argument (os error 22))");
  EXPECT_EQ(fs::file_size(folder / "device.key"), 31u);

  // A link in the key's place is not followed.
  fs::remove(folder / "device.key");
  std::ofstream(root_ / "elsewhere", std::ios::binary) << std::string(32, 'k');
  fs::create_symlink(root_ / "elsewhere", folder / "device.key");
  EXPECT_FALSE(provider_.wrap(key_bytes(1), kEntropy).has_value());
}

TEST_F(DpapiProviderTest, ConcurrentFirstUseCreatesOneKey) {
  constexpr int kThreads = 8;
  std::vector<std::vector<std::uint8_t>> blobs(kThreads);
  std::vector<std::string> errors(kThreads);
  std::latch start(kThreads);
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
  const fs::path folder = root_ / "data" / "zenk";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zenk::platform
