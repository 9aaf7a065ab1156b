// Ed25519 keys held in a PKCS#11 token: signing with one (the key never
// leaves the token), listing them, and making one inside the token.
//
// The module is loaded by the full path the caller gives, never searched
// for. Every signature is checked against the public key object that has
// the private key's CKA_ID before it is handed out (Signer::sign).
#ifndef ZENK_TOOLS_ZENK_SIGN_TOKEN_SIGNER_H_
#define ZENK_TOOLS_ZENK_SIGN_TOKEN_SIGNER_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "tools/zenk-sign/pin.h"
#include "tools/zenk-sign/pkcs11_uri.h"
#include "tools/zenk-sign/signer.h"
#include "tools/zenk-sign/token_error.h"
#include "update/trust/owner_keys.h"

namespace zenk::sign {

// TokenKeyRequest says which module, token and key, and where the PIN is.
struct TokenKeyRequest {
  std::string module_path;  // --module, else the URI's module-path
  Pkcs11Uri uri;
  PinSource pin;  // --pin-file/--pin-env, else the URI's pin-source
};

// open_token_signer selects exactly one token and in it exactly one private
// key (counting the matches otherwise), logs in (without a PIN on a
// protected authentication path) and returns a signer for it. The PIN is
// wiped after the login, or, for a key that wants a login of its own for
// each signature (CKA_ALWAYS_AUTHENTICATE), when the signer dies.
std::expected<std::unique_ptr<Signer>, TokenFailure> open_token_signer(
    const TokenKeyRequest& request);

// TokenKey is one Ed25519 public key object of a token.
struct TokenKey {
  std::string token;  // the token's label
  std::string label;
  std::vector<std::uint8_t> id;
  update::PublicKey public_key{};
};

// list_token_keys returns the Ed25519 public key objects of the tokens
// that the request's URI selects (all tokens of the module when it names
// none), without logging in, ordered by token label, id and label.
std::expected<std::vector<TokenKey>, TokenFailure> list_token_keys(const TokenKeyRequest& request);

// generate_token_key makes an Ed25519 key pair inside the one token the
// request selects, with the URI's object as label and its id as CKA_ID
// (both required; kKeyExists when an object has either), the private half
// sensitive and never extractable, and returns the public key.
std::expected<update::PublicKey, TokenFailure> generate_token_key(const TokenKeyRequest& request);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_TOKEN_SIGNER_H_
