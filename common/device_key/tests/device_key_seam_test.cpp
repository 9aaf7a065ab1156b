// The test seam of the device key provider, the same on every target.
#include <gtest/gtest.h>

#include "common/device_key/device_key.h"
#include "common/device_key/dpapi_provider.h"
#include "testing/core/fake_device_key.h"

namespace zenk::platform {
namespace {

TEST(DeviceKeyProviderSeam, InstallsAndRestores) {
  EXPECT_NE(dynamic_cast<const DpapiProvider*>(&device_key_provider()), nullptr);
  const testing::FakeDeviceKeyProvider fake(testing::FakeDeviceKeyProvider::Behaviour::kWorks, "fake");
  set_device_key_provider_for_testing(&fake);
  EXPECT_EQ(&device_key_provider(), &fake);
  EXPECT_EQ(device_key_provider().kind(), "fake");
  set_device_key_provider_for_testing(nullptr);
  EXPECT_EQ(device_key_provider().kind(), "dpapi");
}

}  // namespace
}  // namespace zenk::platform
