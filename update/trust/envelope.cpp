#include "update/trust/envelope.h"

#include <algorithm>
#include <array>

#include "common/codec/base64.h"
#include "common/codec/white_space.h"
#include "common/crypto/ed25519.h"
#include "common/json/reader.h"
#include "update/trust/signed_message.h"

namespace zenk::update {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Envelopes and payloads are read like every other JSON text of the system:
// a repeated member name keeps its later value.
constexpr json::Duplicates kDuplicates = json::Duplicates::kLaterWins;

bool has_envelope_format(const json::Value& envelope) {
  const json::Value* format = envelope.find("format");
  return format != nullptr && format->is_string() && format->as_string() == kEnvelopeFormat;
}

std::optional<Bytes> decode_payload(const json::Value& envelope) {
  return codec::base64_decode<Bytes>(json::string_member(envelope, "payload"));
}

// Steps 2 to 7 of open_envelope on an already parsed value. open_trusted
// calls it for the outer envelope, which it has parsed itself, and for the
// nested key update: parsing the serialised text of a parsed value gives
// that value back, so this is the check of its text.
std::expected<OpenedEnvelope, UpdateError> open_parsed(const json::Value& envelope,
                                                       std::span<const Signer> signers) {
  if (!has_envelope_format(envelope)) return std::unexpected(UpdateError::format(format_detail::kFormat));

  const std::string_view signer = json::string_member(envelope, "signer");
  const auto found = std::find_if(signers.begin(), signers.end(),
                                  [&](const Signer& s) { return s.name == signer; });
  if (found == signers.end()) return std::unexpected(UpdateError::signature());

  const std::optional<Bytes> payload = decode_payload(envelope);
  if (!payload) return std::unexpected(UpdateError::format(format_detail::kPayload));

  if (!verify_signed(found->key, signer, *payload, json::string_member(envelope, "sig"))) {
    return std::unexpected(UpdateError::signature());
  }

  const std::string_view payload_text(reinterpret_cast<const char*>(payload->data()),
                                      payload->size());
  auto value = json::parse(payload_text, kDuplicates);
  if (!value) return std::unexpected(UpdateError::format(format_detail::kPayloadJson));
  return OpenedEnvelope{std::string(signer), *std::move(value)};
}

struct KeyInForce {
  Bytes key;
  std::uint64_t seq = 0;
};

// Step 4 of open_trusted: applies the nested key update to `in_force`.
std::expected<void, UpdateError> apply_key_update(const json::Value& key_update,
                                                  const OwnerKeys& keys, KeyInForce& in_force) {
  const std::array<Signer, 1> backup_only{Signer{"backup", keys.backup}};
  auto opened = open_parsed(key_update, backup_only);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const json::Value& payload = opened->payload;

  const json::Value* kind = payload.find("kind");
  if (kind == nullptr || !kind->is_string() || kind->as_string() != kKeyUpdateKind) {
    return std::unexpected(UpdateError::wrong_kind());
  }

  const json::Value* seq_member = payload.find("seq");
  const std::uint64_t seq = seq_member != nullptr ? seq_member->as_u64().value_or(0) : 0;

  const json::Value* main = payload.find("main");
  std::optional<Bytes> new_key;
  if (main != nullptr && main->is_string()) {
    new_key = codec::base64_decode<Bytes>(codec::trim_white_space(main->as_string()));
  }
  if (!new_key || new_key->size() != kPublicKeyBytes) {
    return std::unexpected(UpdateError::format(format_detail::kKeyUpdateMain));
  }

  // Rotation only moves forward: an old key update cannot bring back an
  // older key.
  if (seq > in_force.seq) {
    in_force.key = *std::move(new_key);
    in_force.seq = seq;
  }
  return {};
}

}  // namespace

bool verify_signed(const PublicKey& key, std::string_view signer,
                   std::span<const std::uint8_t> payload, std::string_view sig) {
  const std::optional<Bytes> signature = codec::base64_decode<Bytes>(sig);
  if (!signature || signature->size() != kSignatureBytes) return false;
  const Bytes message = signed_message(signer, payload);
  // verify_ed25519 refuses keys that are not points or of small order.
  return crypto::verify_ed25519(key, message, *signature);
}

std::expected<OpenedEnvelope, UpdateError> open_envelope(std::string_view text,
                                                         std::span<const Signer> signers) {
  auto envelope = json::parse(text, kDuplicates);
  if (!envelope) return std::unexpected(UpdateError::format(format_detail::kNotJson));
  return open_parsed(*envelope, signers);
}

std::expected<VerifiedEnvelope, UpdateError> open_trusted(
    std::string_view text, const OwnerKeys& keys, const std::optional<MainKey>& remembered) {
  auto envelope = json::parse(text, kDuplicates);
  if (!envelope) return std::unexpected(UpdateError::format(format_detail::kNotJson));
  if (!has_envelope_format(*envelope)) {
    return std::unexpected(UpdateError::format(format_detail::kNotSignedFile));
  }

  KeyInForce in_force;
  if (remembered && remembered->seq != 0) {
    in_force = {remembered->key, remembered->seq};
  } else {
    in_force = {Bytes(keys.main.begin(), keys.main.end()), 0};
  }

  if (const json::Value* key_update = envelope->find("keyUpdate")) {
    if (auto applied = apply_key_update(*key_update, keys, in_force); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }

  if (in_force.key.size() != kPublicKeyBytes) {
    return std::unexpected(UpdateError::format(format_detail::kMainKey));
  }
  PublicKey main_key;
  std::copy(in_force.key.begin(), in_force.key.end(), main_key.begin());

  std::vector<Signer> signers{{"main", main_key}, {"backup", keys.backup}};
  if (keys.test) signers.push_back({"test", *keys.test});

  // Once a rotation is in force, the embedded main key is superseded: say so
  // plainly instead of a bare "signature", unless the rotation announced
  // that same key again.
  const json::Value* signer = envelope->find("signer");
  if (signer != nullptr && signer->is_string() && signer->as_string() == "main" &&
      in_force.seq != 0) {
    const std::optional<Bytes> payload = decode_payload(*envelope);
    if (!payload) return std::unexpected(UpdateError::format(format_detail::kPayload));
    if (verify_signed(keys.main, "main", *payload, json::string_member(*envelope, "sig")) &&
        keys.main != main_key) {
      return std::unexpected(UpdateError::revoked_key());
    }
  }

  auto opened = open_parsed(*envelope, signers);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return VerifiedEnvelope{std::move(opened->signer), main_key, in_force.seq,
                          std::move(opened->payload)};
}

}  // namespace zenk::update
