// The DpapiProvider's contract, the same on every system.
#include <string>
#include <thread>
#include <vector>

#include "common/device_key/tests/dpapi_provider_fixture.h"
#include "testing/core/latch.h"

namespace zenk::platform {
namespace {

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

TEST_F(DpapiProviderTest, OtherEntropyDoesNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  EXPECT_EQ(unwrap_error(blob, std::vector<std::uint8_t>(16, 0x5b)), kNotOpened);
  EXPECT_EQ(unwrap_error(blob, {}), kNotOpened);
}

// Bytes of the protected data and of the authentication at the blob's end,
// and cut blobs. (DPAPI's leading header fields are its own business and
// not all of them are authenticated; the POSIX format's are tested there.)
TEST_F(DpapiProviderTest, DamagedBlobsDoNotUnwrap) {
  const auto blob = wrapped(key_bytes(1));
  ASSERT_GT(blob.size(), 60u);
  std::vector<std::vector<std::uint8_t>> damaged;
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

// The provider wraps any length, as the system call does; only unwrap
// insists on 32 bytes.
TEST_F(DpapiProviderTest, KeysOfAnotherSizeUnwrapToTheSizeError) {
  for (std::size_t size : {1u, 16u, 31u, 33u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(unwrap_error(wrapped(key_bytes(1, size))), "device key has the wrong size");
  }
}

TEST_F(DpapiProviderTest, ConcurrentCallsAgree) {
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  testing::Latch start(kThreads);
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

}  // namespace
}  // namespace zenk::platform
