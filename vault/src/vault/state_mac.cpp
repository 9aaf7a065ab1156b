#include "vault/src/vault/state_mac.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/crypto/hmac.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::vault {
namespace {

// Sets the MAC of `next` and only then replaces `state`, so a failing HMAC
// leaves the stored state as it was.
std::expected<void, VaultError> commit(State& state, State next, crypto::ByteView mac_key,
                                       const VaultId& vault_id) {
  auto mac = state_mac(mac_key, vault_id, next);
  if (!mac) return std::unexpected(mac.error());
  next.mac = std::move(*mac);
  state = std::move(next);
  return {};
}

}  // namespace

std::string state_text(const State& state) {
  std::string text =
      state.last_step ? "Some(" + std::to_string(*state.last_step) + ")" : std::string("None");
  text += '|';
  text += std::to_string(state.failures);
  text += '|';
  text += std::to_string(state.locked_until);
  return text;
}

std::expected<std::vector<std::uint8_t>, VaultError> state_mac(crypto::ByteView mac_key,
                                                               const VaultId& vault_id,
                                                               const State& state) {
  const std::string text = state_text(state);
  auto mac = crypto::hmac_parts(
      mac_key, {crypto::as_bytes(kStateLabel), crypto::ByteView(vault_id), crypto::as_bytes(text)});
  if (!mac) return std::unexpected(VaultError::crypto());
  return std::vector<std::uint8_t>(mac->span().begin(), mac->span().end());
}

bool verify_state(crypto::ByteView mac_key, const VaultId& vault_id, const State& state) {
  auto expected_mac = state_mac(mac_key, vault_id, state);
  // constant_time_equal refuses different lengths, so an empty or short
  // stored MAC never verifies.
  return expected_mac && crypto::constant_time_equal(state.mac, *expected_mac);
}

std::uint64_t lock_seconds(std::uint32_t failures) noexcept {
  if (failures < kFailuresBeforeLock) return 0;
  // 30 s × 2^min(failures − 5, 7) is 3840 s at the top, capped to 3600 s.
  const std::uint32_t doublings = std::min<std::uint32_t>(failures - kFailuresBeforeLock, 7);
  return std::min(kFirstLockSeconds << doublings, kLongestLockSeconds);
}

std::expected<void, VaultError> record_success(State& state, std::uint64_t step,
                                               crypto::ByteView mac_key,
                                               const VaultId& vault_id) {
  State next;
  next.last_step = step;
  return commit(state, std::move(next), mac_key, vault_id);
}

std::expected<void, VaultError> record_failure(State& state, std::uint64_t now,
                                               crypto::ByteView mac_key,
                                               const VaultId& vault_id) {
  State next;
  next.last_step = state.last_step;
  next.failures = state.failures == std::numeric_limits<std::uint32_t>::max()
                      ? state.failures
                      : state.failures + 1;
  const std::uint64_t delay = lock_seconds(next.failures);
  if (delay != 0) {
    // A clock this close to the end of time cannot happen in use; saturate
    // rather than wrap to a time in the past.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - now;
    next.locked_until = delay > room ? std::numeric_limits<std::uint64_t>::max() : now + delay;
  }
  return commit(state, std::move(next), mac_key, vault_id);
}

}  // namespace zenk::vault
