// Making signed envelopes ("zenk-signed-1") and key updates: the owner's
// side of the checks in update/trust/envelope.h. The product never signs;
// only the signing tool and tests link this.
#ifndef ZENK_TOOLS_ZENK_SIGN_ENVELOPE_WRITER_H_
#define ZENK_TOOLS_ZENK_SIGN_ENVELOPE_WRITER_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "common/crypto/ed25519_sign.h"
#include "common/json/value.h"
#include "tools/zenk-sign/signer.h"
#include "update/trust/owner_keys.h"

namespace zenk::sign {

// signature_base64 returns the padded standard Base64 of the signature of
// signed_message(`signer`, `payload`) under `key`; the error is the crypto
// library's text.
std::expected<std::string, std::string> signature_base64(const crypto::Ed25519KeyPair& key,
                                                         std::string_view signer,
                                                         std::span<const std::uint8_t> payload);

// The same with any signer (a key file's or a token's key); its signature
// is verified before it is returned.
std::expected<std::string, std::string> signature_base64(Signer& signer_key,
                                                         std::string_view signer,
                                                         std::span<const std::uint8_t> payload);

// make_envelope returns the envelope object {"format", "signer", "payload",
// "sig"} of the payload bytes exactly as given, signed with `key` as
// `signer`, with `key_update` (a key update envelope object) nested as
// "keyUpdate" when it is not null. Members are in that order, for
// json::MemberOrder::kAsInserted.
std::expected<json::Value, std::string> make_envelope(const crypto::Ed25519KeyPair& key,
                                                      std::string_view signer,
                                                      std::span<const std::uint8_t> payload,
                                                      const json::Value& key_update = {});

std::expected<json::Value, std::string> make_envelope(Signer& key, std::string_view signer,
                                                      std::span<const std::uint8_t> payload,
                                                      const json::Value& key_update = {});

// key_update_payload returns the compact payload text of a key update that
// makes `new_main` the main key under sequence `seq`:
// {"kind":"key-update","seq":N,"main":"BASE64"}.
std::string key_update_payload(std::uint64_t seq, const update::PublicKey& new_main);

// make_key_update returns the envelope of key_update_payload(`seq`,
// `new_main`) signed "backup" with `backup`.
std::expected<json::Value, std::string> make_key_update(const crypto::Ed25519KeyPair& backup,
                                                        std::uint64_t seq,
                                                        const update::PublicKey& new_main);

std::expected<json::Value, std::string> make_key_update(Signer& backup, std::uint64_t seq,
                                                        const update::PublicKey& new_main);

// as_bytes views the bytes of a text.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_ENVELOPE_WRITER_H_
