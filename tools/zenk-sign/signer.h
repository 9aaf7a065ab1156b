// The signing key of a command: a key file on disk or a key held in a
// PKCS#11 token. Every command that signs takes a Signer, so each of them
// works with either kind.
#ifndef ZENK_TOOLS_ZENK_SIGN_SIGNER_H_
#define ZENK_TOOLS_ZENK_SIGN_SIGNER_H_

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "common/crypto/ed25519_sign.h"
#include "update/trust/owner_keys.h"

namespace zenk::sign {

using Signature = std::array<std::uint8_t, crypto::kEd25519SignatureBytes>;

class Signer {
 public:
  virtual ~Signer() = default;

  // public_key is the key every signature of this signer must verify under.
  virtual const update::PublicKey& public_key() const noexcept = 0;

  // sign returns the Ed25519 signature of `message`, already verified under
  // public_key(); a signature that does not verify is an error naming both
  // the key that made it and the key it was checked against, so no output
  // is ever written from a wrong key.
  std::expected<Signature, std::string> sign(std::span<const std::uint8_t> message);

 protected:
  // sign_unchecked makes the signature; sign() checks it.
  virtual std::expected<Signature, std::string> sign_unchecked(
      std::span<const std::uint8_t> message) = 0;
  // description names the signing key in errors (a path, a token key).
  virtual std::string description() const = 0;
};

// KeyFileSigner signs with a key pair read from a key file (or given).
class KeyFileSigner final : public Signer {
 public:
  explicit KeyFileSigner(crypto::Ed25519KeyPair pair, std::string name = "the key file")
      : pair_(std::move(pair)), name_(std::move(name)) {}
  const update::PublicKey& public_key() const noexcept override { return pair_.public_key; }

 private:
  std::expected<Signature, std::string> sign_unchecked(
      std::span<const std::uint8_t> message) override;
  std::string description() const override { return name_; }

  crypto::Ed25519KeyPair pair_;
  std::string name_;
};

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_SIGNER_H_
