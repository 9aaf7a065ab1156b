// Checking signed envelopes against the owner key ring, with the rotation of
// the main key by key updates that the backup key signs.
//
// An envelope is a JSON object {"format": "zenk-signed-1", "signer": NAME,
// "payload": Base64 of the payload bytes, "sig": Base64 of a 64-byte Ed25519
// signature of signed_message(NAME, payload bytes)}, optionally with
// "keyUpdate": a nested envelope signed "backup" whose payload is
// {"kind": "key-update", "seq": N, "main": Base64 of the new main key}.
// Other members are ignored. This module only checks envelopes; each caller
// checks the payload's "kind" and fields itself.
//
// Every function here is pure (no shared state) and safe on any thread. A
// check either succeeds completely or returns the first failure in its
// documented order, so one input always gives one answer.
#ifndef ZENK_UPDATE_TRUST_ENVELOPE_H_
#define ZENK_UPDATE_TRUST_ENVELOPE_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/value.h"
#include "update/trust/owner_keys.h"
#include "update/trust/update_error.h"

namespace zenk::update {

// MainKey is a remembered rotation of the main key (kept in the vault's
// update state; the launcher never has one).
struct MainKey {
  std::uint64_t seq = 0;          // key-update sequence of `key`; 0: no rotation
  std::vector<std::uint8_t> key;  // the main public key in force; 32 bytes when valid

  friend bool operator==(const MainKey&, const MainKey&) = default;
};

// Signer is one accepted (name, key) pair of a plain check.
struct Signer {
  std::string_view name;
  PublicKey key{};
};

// OpenedEnvelope is the result of a plain check.
struct OpenedEnvelope {
  std::string signer;  // the envelope's "signer"
  json::Value payload; // the parsed payload bytes
};

// VerifiedEnvelope is the result of a trusted check.
struct VerifiedEnvelope {
  std::string signer;     // the envelope's "signer"
  PublicKey main_key{};   // the main key in force for this check
  std::uint64_t main_seq = 0;  // its key-update sequence; 0: the embedded main key
  json::Value payload;    // the parsed payload bytes
};

// verify_signed is true when `sig` is the canonical padded Base64 (standard
// alphabet, no white space) of a 64-byte signature that verifies
// signed_message(`signer`, `payload`) under `key` by the strict Ed25519 rule:
// canonical S, R and the key decode to points not of small order, and the
// recomputed R equals the signature's R. A key that is not a point (the
// all-zero placeholder included) verifies nothing.
bool verify_signed(const PublicKey& key, std::string_view signer,
                   std::span<const std::uint8_t> payload, std::string_view sig);

// open_envelope is the plain check of `text` against `signers`, which knows
// nothing of key rotation. In order, stopping at the first failure:
//   1. `text` must be one JSON value (blanks around it allowed): else
//      Format "not JSON".
//   2. "format" must be the string "zenk-signed-1" (a value that is not an
//      object has no members): else Format "format".
//   3. "signer" (a missing or non-string member counts as "") must equal
//      the name of an entry of `signers` byte for byte; the first such entry
//      gives the key. None: Signature.
//   4. "payload" (missing or non-string: "") must be padded standard Base64:
//      else Format "payload".
//   5. "sig" (missing or non-string: "") must pass verify_signed with that
//      key, the signer name and the payload bytes: else Signature.
//   6. The payload bytes must be JSON: else Format "payload JSON".
// The signature is checked before the payload is parsed.
std::expected<OpenedEnvelope, UpdateError> open_envelope(std::string_view text,
                                                         std::span<const Signer> signers);

// open_trusted checks `text` against the key ring `keys` and a remembered
// rotation `remembered` (none in the launcher). In order, stopping at the
// first failure:
//   1. `text` must be JSON: else Format "not JSON".
//   2. "format" must be the string "zenk-signed-1": else Format
//      "not a signed Zenk file".
//   3. The main key in force is `remembered` when it is given with a seq
//      other than 0, else keys.main with sequence 0.
//   4. A member "keyUpdate" (of any type) must pass open_envelope against
//      the single signer ("backup", keys.backup), its errors returned as
//      they are; its payload "kind" must be the string "key-update" (else
//      WrongKind); its "seq" is read as an unsigned integer (anything else
//      counts as 0); its "main" must be a string that, trimmed and Base64
//      decoded, gives 32 bytes (else Format "key-update main"). When that
//      seq is greater than the sequence in force, the announced key and its
//      seq become the key in force; otherwise nothing changes.
//   5. The key in force must be 32 bytes: else Format "main key".
//   6. The accepted signers are ("main", key in force), ("backup",
//      keys.backup) and, only when keys.test is present, ("test", keys.test).
//   7. When "signer" is the string "main" and a rotation is in force (its
//      sequence is not 0): "payload" must be Base64 (else Format "payload");
//      when its signature verifies under the embedded keys.main and that key
//      differs from the key in force, the result is RevokedKey.
//   8. The envelope must pass open_envelope with the signers of step 6.
// On success the result carries the signer, the key in force, its sequence
// and the parsed payload. A caller that remembers rotations stores
// (main_key, main_seq) whenever main_seq is not 0.
std::expected<VerifiedEnvelope, UpdateError> open_trusted(
    std::string_view text, const OwnerKeys& keys, const std::optional<MainKey>& remembered);

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_ENVELOPE_H_
