// The signed envelope format "zenk-signed-1": the byte string its Ed25519
// signature covers. Shared by the checks (envelope.h) and the owner's
// signing tool, so both sides build the same bytes.
#ifndef ZENK_UPDATE_TRUST_SIGNED_MESSAGE_H_
#define ZENK_UPDATE_TRUST_SIGNED_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zenk::update {

// The value of an envelope's "format" member.
inline constexpr std::string_view kEnvelopeFormat = "zenk-signed-1";

// The length of a decoded "sig".
inline constexpr std::size_t kSignatureBytes = 64;

// The "kind" of the payload of a nested key update.
inline constexpr std::string_view kKeyUpdateKind = "key-update";

// signed_message returns the bytes that the signature of an envelope covers:
// "zenk-signed-1", a line feed, the signer name, a line feed, the payload
// bytes (decoded, not their Base64), and nothing after them. The line feeds
// bind the signer name, so a signature made as "backup" never passes as
// "main" even under the same key.
std::vector<std::uint8_t> signed_message(std::string_view signer,
                                         std::span<const std::uint8_t> payload);

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_SIGNED_MESSAGE_H_
