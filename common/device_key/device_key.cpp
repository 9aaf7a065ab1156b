/*
 * Chooses the device key provider, which is the DPAPI one unless a test has installed its own, and
 * words the wrapping error.
 */
#include "common/device_key/device_key.h"

#include <atomic>

#include "common/device_key/dpapi_provider.h"
#include "common/platform/os_error.h"

namespace zenk::platform {
namespace {

std::atomic<const DeviceKeyProvider*> g_test_provider{nullptr};

}  // namespace

std::string device_wrap_failed_message(int os_code) {
  return "CryptProtectData failed (" + os_error_text(os_code) + ")";
}

const DeviceKeyProvider& device_key_provider() noexcept {
  // DpapiProvider holds no data, so one shared instance serves every thread.
  static const DpapiProvider platform_provider;
  const DeviceKeyProvider* installed = g_test_provider.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : platform_provider;
}

void set_device_key_provider_for_testing(const DeviceKeyProvider* provider) noexcept {
  // Only the pointer is kept, so the provider must outlive its use; null restores the platform
  // one. Release pairs with the acquire load, so other threads see a fully built provider.
  g_test_provider.store(provider, std::memory_order_release);
}

}  // namespace zenk::platform
