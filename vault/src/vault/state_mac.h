// The attempt state's MAC and the rules that move the state after an unlock
// or re-authentication attempt, lockout schedule included.
//
// The caller stores the vault file, so the state is protected by an HMAC keyed
// from the device key (state_mac_key in vault_keys.h): only code that can
// unwrap the device key can produce a state that verifies.
#ifndef ZENK_VAULT_SRC_VAULT_STATE_MAC_H_
#define ZENK_VAULT_SRC_VAULT_STATE_MAC_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/byte_view.h"
#include "vault/src/vault/vault_error.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

inline constexpr std::size_t kStateMacBytes = 32;
// First part of the MAC input, before the vault id and the state text.
inline constexpr std::string_view kStateLabel = "zenk-vault state v1";

// Failures up to this count do not lock; from here on each failure locks.
inline constexpr std::uint32_t kFailuresBeforeLock = 5;
inline constexpr std::uint64_t kFirstLockSeconds = 30;
inline constexpr std::uint64_t kLongestLockSeconds = 3600;

// state_text returns the MAC's text form of `state`: L "|" F "|" U, with L
// "None" or "Some(<step>)", F the failures and U "locked_until" in decimal.
[[nodiscard]] std::string state_text(const State& state);

// state_mac returns hmac_parts(mac_key, [kStateLabel, vault id, state_text]):
// 32 bytes. "mac" itself is not part of the input. Fails (crypto) only when
// the HMAC back end cannot be used.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, VaultError> state_mac(
    crypto::ByteView mac_key, const VaultId& vault_id, const State& state);

// verify_state is true when the stored "mac" is exactly the 32-byte state_mac
// of the stored state, compared in constant time. An empty or short "mac" and
// a MAC that cannot be computed do not verify.
[[nodiscard]] bool verify_state(crypto::ByteView mac_key, const VaultId& vault_id,
                                const State& state);

// lock_seconds returns how long a failure leaves the vault locked, given the
// failure count after it: 0 below kFailuresBeforeLock, then 30 s doubling per
// further failure, at most kLongestLockSeconds.
[[nodiscard]] std::uint64_t lock_seconds(std::uint32_t failures) noexcept;

// record_success stores an accepted attempt: "last_step" = `step`, no
// failures, no lock, and a new "mac". On failure `state` is unchanged.
[[nodiscard]] std::expected<void, VaultError> record_success(State& state, std::uint64_t step,
                                                             crypto::ByteView mac_key,
                                                             const VaultId& vault_id);

// record_failure counts a failed attempt made at `now` (Unix seconds): one
// more failure (saturating at 2^32 - 1), "locked_until" = now +
// lock_seconds(failures) from kFailuresBeforeLock on (saturating at 2^64 - 1),
// else 0; "last_step" stays; a new "mac". On failure `state` is unchanged.
[[nodiscard]] std::expected<void, VaultError> record_failure(State& state, std::uint64_t now,
                                                             crypto::ByteView mac_key,
                                                             const VaultId& vault_id);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_STATE_MAC_H_
