// The Windows DpapiProvider: the Data Protection API of the current user.
//
// What only a real Windows machine can show: that a blob does not open for
// another Windows account or on another PC. Under Wine, DPAPI is not bound
// to the prefix's user or machine (a blob opens in any prefix), and no test
// here can log on as another account; the tests below hold what does not
// depend on that binding.
#include "common/platform/device_key/dpapi_provider.h"
#include "testing/support/latch.h"

#include <windows.h>
#include <dpapi.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zenk::platform {
namespace {

const std::vector<std::uint8_t> kEntropy(16, 0x5a);  // a vault id
const std::string kNotOpened =
    "this vault's device key cannot be opened by this Windows user on this PC";

std::vector<std::uint8_t> key_bytes(std::uint8_t first, std::size_t size = kDeviceKeyBytes) {
  std::vector<std::uint8_t> key(size);
  for (std::size_t i = 0; i < size; ++i) key[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

class DpapiProviderTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> wrapped(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> entropy = kEntropy) {
    auto blob = provider_.wrap(key, entropy);
    EXPECT_TRUE(blob.has_value()) << (blob ? "" : blob.error().message);
    return blob.value_or(std::vector<std::uint8_t>{});
  }
  std::string unwrap_error(std::span<const std::uint8_t> blob,
                           std::span<const std::uint8_t> entropy = kEntropy) {
    auto key = provider_.unwrap(blob, entropy);
    return key ? std::string("unwrapped") : key.error().message;
  }

  DpapiProvider provider_;
};

TEST_F(DpapiProviderTest, RoundTrip) {
  EXPECT_EQ(provider_.kind(), "dpapi");
  const auto key = key_bytes(1);
  const auto blob = wrapped(key);
  auto back = provider_.unwrap(blob, kEntropy);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(std::vector<std::uint8_t>(back->span().begin(), back->span().end()), key);
  // The update state's entropy is a label, not a vault id.
  const std::string label = "zenk-update-state v1";
  const std::span<const std::uint8_t> label_bytes(
      reinterpret_cast<const std::uint8_t*>(label.data()), label.size());
  EXPECT_EQ(unwrap_error(wrapped(key, label_bytes), label_bytes), "unwrapped");
}

// The blob carries the description "Zenk Secure Vault", as DPAPI shows it.
TEST_F(DpapiProviderTest, BlobCarriesTheDescription) {
  const auto blob = wrapped(key_bytes(1));
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB extra{static_cast<DWORD>(kEntropy.size()), const_cast<BYTE*>(kEntropy.data())};
  DATA_BLOB out{};
  wchar_t* description = nullptr;
  ASSERT_TRUE(::CryptUnprotectData(&in, &description, &extra, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &out));
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(std::wstring(description), L"Zenk Secure Vault");
  ::LocalFree(description);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
}

TEST_F(DpapiProviderTest, OtherEntropyDoesNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  EXPECT_EQ(unwrap_error(blob, std::vector<std::uint8_t>(16, 0x5b)), kNotOpened);
  EXPECT_EQ(unwrap_error(blob, {}), kNotOpened);
}

TEST_F(DpapiProviderTest, DamagedBlobsDoNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  ASSERT_GT(blob.size(), 64u);
  std::vector<std::vector<std::uint8_t>> damaged;
  // Bytes of the protected data and of the signature at the blob's end; the
  // blob's leading header fields (version, provider) are DPAPI's own
  // business and not all of them are authenticated.
  for (std::size_t back : {1u, 20u, 40u, 60u}) {
    damaged.push_back(blob);
    damaged.back()[blob.size() - back] ^= 0x01;
  }
  damaged.emplace_back(blob.begin(), blob.end() - 1);
  damaged.emplace_back(blob.begin(), blob.begin() + 20);
  damaged.emplace_back();
  for (const auto& bad : damaged) {
    SCOPED_TRACE(bad.size());
    EXPECT_EQ(unwrap_error(bad), kNotOpened);
  }
}

// DPAPI protects any length; only unwrap insists on 32 bytes.
TEST_F(DpapiProviderTest, KeysOfAnotherSizeUnwrapToTheSizeError) {
  for (std::size_t size : {1u, 16u, 31u, 33u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(unwrap_error(wrapped(key_bytes(1, size))), "device key has the wrong size");
  }
}

TEST_F(DpapiProviderTest, ConcurrentCallsAgree) {
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  ::zenk::testing::Latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const auto key = key_bytes(static_cast<std::uint8_t>(i));
        auto blob = provider_.wrap(key, kEntropy);
        if (!blob) {
          results[i] = blob.error().message;
          return;
        }
        auto back = provider_.unwrap(*blob, kEntropy);
        results[i] = back && back->data()[0] == i ? "ok" : "wrong";
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], "ok") << i;
}

// The wrap failure's message: the system's text (FormatMessageW, trailing
// white space removed) and the code.
TEST(DeviceWrapMessage, CarriesTheSystemText) {
  const std::string message = device_wrap_failed_message(ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(message.starts_with("CryptProtectData failed (")) << message;
  EXPECT_TRUE(message.ends_with(" (os error 87))")) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace zenk::platform
