// The test seam of the device key provider, the same on every target.
#include <gtest/gtest.h>

#include "common/platform/device_key/device_key.h"
#include "common/platform/device_key/dpapi_provider.h"

namespace zenk::platform {
namespace {

// Both operations fail with a fixed error, which is enough because the test asks only for identity
// and kind.
class FakeProvider final : public DeviceKeyProvider {
 public:
  std::expected<std::vector<std::uint8_t>, DeviceError> wrap(
      std::span<const std::uint8_t>, std::span<const std::uint8_t>) const override {
    return std::unexpected(DeviceError{"fake"});
  }
  std::expected<crypto::SecretBytes, DeviceError> unwrap(
      std::span<const std::uint8_t>, std::span<const std::uint8_t>) const override {
    return std::unexpected(DeviceError{"fake"});
  }
  std::string_view kind() const noexcept override { return "fake"; }
};

TEST(DeviceKeyProviderSeam, InstallsAndRestores) {
  // Runs before the fake is installed, so it sees the default provider.
  EXPECT_NE(dynamic_cast<const DpapiProvider*>(&device_key_provider()), nullptr);
  FakeProvider fake;
  set_device_key_provider_for_testing(&fake);
  EXPECT_EQ(&device_key_provider(), &fake);
  EXPECT_EQ(device_key_provider().kind(), "fake");
  // Null brings the default back, and must do so before fake leaves scope. The EXPECT checks above
  // do not end the test, so this line is reached even when one fails.
  set_device_key_provider_for_testing(nullptr);
  EXPECT_EQ(device_key_provider().kind(), "dpapi");
}

}  // namespace
}  // namespace zenk::platform
