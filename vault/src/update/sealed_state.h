// The sealed update state: the text the caller stores, which only this user
// on this machine can open (through the device key provider) and nobody can
// change unnoticed.
//
// The text is the compact JSON object {"d": Base64 of the device-wrapped
// state key, "s": {"nonce", "ct", "commit"}, the Sealed state JSON}. A fresh
// 32-byte state key is drawn for every sealing; the label below is both the
// wrap entropy and the associated data of the seal.
#ifndef ZENK_VAULT_SRC_UPDATE_SEALED_STATE_H_
#define ZENK_VAULT_SRC_UPDATE_SEALED_STATE_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/device_key/device_key.h"
#include "vault/src/update/update_state.h"

namespace zenk::update {

inline constexpr std::string_view kUpdateStateLabel = "zenk-update-state v1";

// Why sealing failed; the operations reply "state": "" for every kind.
enum class SealStateError : std::uint8_t {
  kRandom,     // no fresh state key from the random generator
  kDeviceKey,  // the device key provider could not wrap it
  kSeal,       // the sealing itself failed
};

// seal_update_state returns the sealed text of `state`; two sealings of the
// same state differ (new key, new nonce). The state key is wiped on every
// path.
[[nodiscard]] std::expected<std::string, SealStateError> seal_update_state(
    const State& state, const platform::DeviceKeyProvider& provider);

// open_update_state returns the state sealed in `text`, or nothing when the
// text is not a sealed state (not JSON, a member missing, repeated or of the
// wrong type, bad Base64), the device key provider cannot unwrap "d" here,
// "s" does not open under it, or the opened JSON is not a state. The
// failures are deliberately alike: tampering, another account or machine
// and damage cannot be told apart.
[[nodiscard]] std::optional<State> open_update_state(std::string_view text,
                                                     const platform::DeviceKeyProvider& provider);

// How a stored state was chosen.
enum class LoadStatus : std::uint8_t {
  kOk,         // a stored copy opened
  kNew,        // there were no copies: a first start
  kUntrusted,  // there were copies and none opened
};

struct LoadedState {
  State state;
  LoadStatus status = LoadStatus::kNew;
};

// choose_state picks among stored copies. Texts that are empty or only white
// space are not copies. Of the copies that open, the greatest
// ("last_issued", "last_ok") wins, a later copy winning a tie. No copies
// give the kNew fresh state at `now`; copies of which none opens give the
// kUntrusted one. The chosen state is returned as stored (the caller
// raises its clock mark).
LoadedState choose_state(std::span<const std::string_view> copies, std::uint64_t now,
                         const platform::DeviceKeyProvider& provider);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_SEALED_STATE_H_
