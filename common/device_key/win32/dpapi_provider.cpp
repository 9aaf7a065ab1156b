// DpapiProvider on Windows: the Data Protection API of the current user.
#include "common/device_key/dpapi_provider.h"

#include <windows.h>
#include <dpapi.h>

#include <limits>

#include "common/platform/wipe.h"

namespace zenk::platform {
namespace {

// The description stored in every blob (DPAPI keeps it in the clear).
constexpr wchar_t kDescription[] = L"Zenk Secure Vault";

// A DATA_BLOB over bytes that DPAPI only reads.
DATA_BLOB input_blob(std::span<const std::uint8_t> bytes) noexcept {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                   const_cast<BYTE*>(reinterpret_cast<const BYTE*>(bytes.data()))};
}

// The output of a protection call, wiped (when asked) and released with
// LocalFree on every path.
class DpapiOutput {
 public:
  explicit DpapiOutput(bool wipe) noexcept : wipe_(wipe) {}
  DpapiOutput(const DpapiOutput&) = delete;
  DpapiOutput& operator=(const DpapiOutput&) = delete;
  ~DpapiOutput() {
    if (blob.pbData == nullptr) return;
    if (wipe_ && blob.cbData != 0) secure_zero(blob.pbData, blob.cbData);
    ::LocalFree(blob.pbData);
  }
  std::span<const std::uint8_t> bytes() const noexcept { return {blob.pbData, blob.cbData}; }

  DATA_BLOB blob{0, nullptr};

 private:
  bool wipe_;
};

std::unexpected<DeviceError> not_opened() {
  return std::unexpected(DeviceError{std::string(kDeviceKeyNotOpened)});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, DeviceError> DpapiProvider::wrap(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const {
  if (key.size() > std::numeric_limits<DWORD>::max() ||
      entropy.size() > std::numeric_limits<DWORD>::max()) {
    return std::unexpected(DeviceError{device_wrap_failed_message(ERROR_INVALID_PARAMETER)});
  }
  DATA_BLOB in = input_blob(key);
  DATA_BLOB extra = input_blob(entropy);
  // The blob is public (it goes into the vault file): no need to wipe it.
  DpapiOutput out(false);
  // No prompt and no machine-wide protection: the blob is bound to this
  // Windows user, and a protection that would need UI fails instead.
  if (!::CryptProtectData(&in, kDescription, &extra, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    return std::unexpected(DeviceError{device_wrap_failed_message(
        static_cast<int>(::GetLastError()))});
  }
  const auto bytes = out.bytes();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::expected<crypto::SecretBytes, DeviceError> DpapiProvider::unwrap(
    std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const {
  if (blob.size() > std::numeric_limits<DWORD>::max() ||
      entropy.size() > std::numeric_limits<DWORD>::max()) {
    return not_opened();
  }
  DATA_BLOB in = input_blob(blob);
  DATA_BLOB extra = input_blob(entropy);
  // The output is the device key: wiped before it is released, also when it
  // has the wrong size.
  DpapiOutput out(true);
  if (!::CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob)) {
    return not_opened();
  }
  if (out.blob.cbData != kDeviceKeyBytes) {
    return std::unexpected(DeviceError{std::string(kDeviceKeyWrongSize)});
  }
  return crypto::SecretBytes(out.bytes());
}

}  // namespace zenk::platform
