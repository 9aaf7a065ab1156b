/*
 * Signs payload bytes and wraps them, with their signature, in a JSON envelope object. The
 * overloads that take a key pair make a temporary signer from it and hand over to those that take
 * a Signer, so both kinds of key share one signing path. A key update is an ordinary envelope
 * whose payload text is built first and then signed under the name "backup".
 */
#include "tools/zenk-sign/envelope_writer.h"

#include "common/codec/base64.h"
#include "common/json/writer.h"
#include "update/trust/signed_message.h"

namespace zenk::sign {

namespace {

// The signer holds a key pair of its own, so the secret key is cloned and the caller's pair stays
// usable.
KeyFileSigner borrowed(const crypto::Ed25519KeyPair& key) {
  return KeyFileSigner(crypto::Ed25519KeyPair{key.public_key, key.secret_key.clone()});
}

}  // namespace

std::expected<std::string, std::string> signature_base64(const crypto::Ed25519KeyPair& key,
                                                         std::string_view signer,
                                                         std::span<const std::uint8_t> payload) {
  KeyFileSigner signer_key = borrowed(key);
  return signature_base64(signer_key, signer, payload);
}

std::expected<std::string, std::string> signature_base64(Signer& signer_key,
                                                         std::string_view signer,
                                                         std::span<const std::uint8_t> payload) {
  // The signed message is built from the signer name and the raw payload, not its Base64, so the
  // envelope must state the same name.
  auto sig = signer_key.sign(update::signed_message(signer, payload));
  if (!sig) return std::unexpected(std::move(sig.error()));
  return codec::base64_encode<std::string>(*sig);
}

std::expected<json::Value, std::string> make_envelope(const crypto::Ed25519KeyPair& key,
                                                      std::string_view signer,
                                                      std::span<const std::uint8_t> payload,
                                                      const json::Value& key_update) {
  KeyFileSigner signer_key = borrowed(key);
  return make_envelope(signer_key, signer, payload, key_update);
}

std::expected<json::Value, std::string> make_envelope(Signer& key, std::string_view signer,
                                                      std::span<const std::uint8_t> payload,
                                                      const json::Value& key_update) {
  auto sig = signature_base64(key, signer, payload);
  if (!sig) return std::unexpected(std::move(sig.error()));
  json::Value envelope = json::Value::object();
  envelope.set("format", json::Value::string(update::kEnvelopeFormat));
  envelope.set("signer", json::Value::string(signer));
  envelope.set("payload", json::Value::string(codec::base64_encode<std::string>(payload)));
  envelope.set("sig", json::Value::string(*sig));
  // The signature above covers signer and payload only. A null key update leaves the member out
  // instead of writing a null.
  if (!key_update.is_null()) envelope.set("keyUpdate", key_update);
  return envelope;
}

std::string key_update_payload(std::uint64_t seq, const update::PublicKey& new_main) {
  json::Value payload = json::Value::object();
  payload.set("kind", json::Value::string(update::kKeyUpdateKind));
  payload.set("seq", json::Value::number(seq));
  payload.set("main", json::Value::string(codec::base64_encode<std::string>(new_main)));
  // Insertion order fixes the bytes that get signed: for seq 7 they are kind, then "seq":7, then
  // main.
  const json::String text = json::to_text(payload, json::MemberOrder::kAsInserted);
  return std::string(text.begin(), text.end());
}

std::expected<json::Value, std::string> make_key_update(const crypto::Ed25519KeyPair& backup,
                                                        std::uint64_t seq,
                                                        const update::PublicKey& new_main) {
  // The temporary payload string lives until this full expression ends, so the byte view stays
  // valid throughout the call.
  return make_envelope(backup, "backup", as_bytes(key_update_payload(seq, new_main)));
}

std::expected<json::Value, std::string> make_key_update(Signer& backup, std::uint64_t seq,
                                                        const update::PublicKey& new_main) {
  return make_envelope(backup, "backup", as_bytes(key_update_payload(seq, new_main)));
}

}  // namespace zenk::sign
