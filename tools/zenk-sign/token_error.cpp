/*
 * Maps each TokenError value to its fixed message and joins that message with the details known at
 * the point of failure. The table returns views of string literals, so the result stays valid for
 * the whole run and costs no allocation. TokenFailure builds its full text on top of the table.
 */
#include "tools/zenk-sign/token_error.h"

namespace zenk::sign {

std::string_view display_text(TokenError error) noexcept {
  // There is no default label, so a compiler that warns about unhandled enum values can point out
  // a new TokenError without a text.
  switch (error) {
    case TokenError::kNoModule:
      return "a token key needs its PKCS#11 module: give --module or the URI's module-path";
    case TokenError::kModulePath:
      return "the PKCS#11 module must be given by its full path";
    case TokenError::kModuleLoad:
      return "cannot load the PKCS#11 module";
    case TokenError::kNotAModule:
      return "not a PKCS#11 module";
    case TokenError::kModuleFailed:
      return "the PKCS#11 module failed";
    case TokenError::kNoToken:
      return "no such token";
    case TokenError::kMechanism:
      return "the token does not support the Ed25519 mechanism";
    case TokenError::kPinSource:
      return "cannot read the PIN";
    case TokenError::kNoTerminal:
      return "the token needs a PIN and there is no terminal to ask for it "
             "(give --pin-file, --pin-env or the URI's pin-source)";
    case TokenError::kWrongPin:
      return "wrong PIN";
    case TokenError::kPinLocked:
      return "the token's PIN is locked";
    case TokenError::kNoKey:
      return "no such key";
    case TokenError::kNoPublicKey:
      return "the key has no public key object with its id";
    case TokenError::kNotEd25519:
      return "the key is not an Ed25519 key";
    case TokenError::kKeyExists:
      return "the token already holds a key with that label or id";
  }
  return "unknown token error";  // unreachable: the switch covers the enum
}

std::string TokenFailure::text() const {
  // With kNoToken and the detail "0 tokens matched" this gives "no such token: 0 tokens matched";
  // with an empty detail the fixed text stands alone, without a colon.
  std::string out(display_text(error));
  if (!detail.empty()) out += ": " + detail;
  return out;
}

}  // namespace zenk::sign
