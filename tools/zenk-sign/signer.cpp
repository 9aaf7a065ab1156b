#include "tools/zenk-sign/signer.h"

#include "common/codec/base64.h"
#include "common/crypto/ed25519.h"

namespace zenk::sign {

std::expected<Signature, std::string> Signer::sign(std::span<const std::uint8_t> message) {
  auto signature = sign_unchecked(message);
  if (!signature) return signature;
  // A token may sign with another key than the one it was asked for; the
  // check is what makes a wrong selection an error instead of a release
  // nobody can install.
  if (!crypto::verify_ed25519(public_key(), message, *signature)) {
    return std::unexpected("the signature made by " + description() +
                           " does not verify under the public key " +
                           codec::base64_encode<std::string>(public_key()) + " expected for it");
  }
  return signature;
}

std::expected<Signature, std::string> KeyFileSigner::sign_unchecked(
    std::span<const std::uint8_t> message) {
  auto sig = crypto::ed25519_sign(pair_.secret_key.span(), message);
  if (!sig) return std::unexpected(std::string(crypto::display_text(sig.error())));
  return *sig;
}

}  // namespace zenk::sign
