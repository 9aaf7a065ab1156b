// The failures of the vault operations. Every one of them is one of seven
// kinds; the call frame turns a VaultError into its reply members.
#ifndef ZENK_VAULT_SRC_VAULT_VAULT_ERROR_H_
#define ZENK_VAULT_SRC_VAULT_VAULT_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zenk::vault {

enum class VaultErrorKind : std::uint8_t {
  kWrong,     // Primary Password or TOTP code not accepted
  kRate,      // too many failed attempts; carries `until`
  kDevice,    // the device key provider failed; carries its `message`
  kTampered,  // a vault file, blob or state failed its format or integrity check
  kRecovery,  // no recovery code matched
  kInvalid,   // the request cannot be served; `message` says why
  kCrypto,    // the random generator, the key derivation or sealing failed
};

struct VaultError {
  VaultErrorKind kind = VaultErrorKind::kCrypto;
  std::uint64_t until = 0;  // kRate only
  std::string message;      // kDevice and kInvalid only

  static VaultError wrong() { return {VaultErrorKind::kWrong, 0, {}}; }
  static VaultError rate(std::uint64_t until) { return {VaultErrorKind::kRate, until, {}}; }
  static VaultError device(std::string message) {
    return {VaultErrorKind::kDevice, 0, std::move(message)};
  }
  static VaultError tampered() { return {VaultErrorKind::kTampered, 0, {}}; }
  static VaultError recovery() { return {VaultErrorKind::kRecovery, 0, {}}; }
  static VaultError invalid(std::string message) {
    return {VaultErrorKind::kInvalid, 0, std::move(message)};
  }
  static VaultError crypto() { return {VaultErrorKind::kCrypto, 0, {}}; }
};

// The reply's "error" text of each kind.
constexpr std::string_view error_name(VaultErrorKind kind) {
  switch (kind) {
    case VaultErrorKind::kWrong: return "wrong";
    case VaultErrorKind::kRate: return "rate";
    case VaultErrorKind::kDevice: return "device";
    case VaultErrorKind::kTampered: return "tampered";
    case VaultErrorKind::kRecovery: return "recovery";
    case VaultErrorKind::kInvalid: return "invalid";
    case VaultErrorKind::kCrypto: return "crypto";
  }
  return "crypto";
}

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_VAULT_ERROR_H_
