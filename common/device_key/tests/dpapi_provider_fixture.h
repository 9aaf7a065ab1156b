// The fixture of the DpapiProvider tests. On POSIX the provider keeps its
// master key below a temporary home (testing::TempHome); on Windows it is
// DPAPI itself, bound to the Windows user whatever the home says.
#ifndef ZENK_COMMON_DEVICE_KEY_TESTS_DPAPI_PROVIDER_FIXTURE_H_
#define ZENK_COMMON_DEVICE_KEY_TESTS_DPAPI_PROVIDER_FIXTURE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/device_key/dpapi_provider.h"
#include "testing/support/temp_home.h"

namespace zenk::platform {

inline const std::vector<std::uint8_t> kEntropy(16, 0x5a);  // a vault id
inline const std::string kNotOpened =
    "this vault's device key cannot be opened by this Windows user on this PC";

inline std::vector<std::uint8_t> key_bytes(std::uint8_t first, std::size_t size = kDeviceKeyBytes) {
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

  testing::TempHome home_;
  DpapiProvider provider_;
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_DEVICE_KEY_TESTS_DPAPI_PROVIDER_FIXTURE_H_
