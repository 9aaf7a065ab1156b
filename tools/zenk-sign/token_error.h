// The failures of signing with a key held in a PKCS#11 token.
#ifndef ZENK_TOOLS_ZENK_SIGN_TOKEN_ERROR_H_
#define ZENK_TOOLS_ZENK_SIGN_TOKEN_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zenk::sign {

enum class TokenError : std::uint8_t {
  kNoModule,         // neither --module nor the URI's module-path
  kModulePath,       // not a full path: modules are never searched for
  kModuleLoad,       // the loader refused the file
  kNotAModule,       // no C_GetFunctionList, or it failed
  kModuleFailed,     // C_Initialize or another call failed unexpectedly
  kNoToken,          // not exactly one token matched
  kMechanism,        // the token has no CKM_EDDSA (or no key pair generation)
  kPinSource,        // the PIN file or variable cannot be read
  kNoTerminal,       // no PIN source given and no terminal to ask on
  kWrongPin,
  kPinLocked,
  kNoKey,            // not exactly one private key matched
  kNoPublicKey,      // the key has no public key object with its CKA_ID
  kNotEd25519,
  kKeyExists,        // keygen: the token has an object with that label or id
};

// display_text is the fixed text of `error`.
std::string_view display_text(TokenError error) noexcept;

// TokenFailure is an error with what the caller knows beside it (a count,
// a name, the module's return value).
struct TokenFailure {
  TokenError error;
  std::string detail;

  // text is the display text, then ": " and the detail when there is one.
  std::string text() const;
};

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_TOKEN_ERROR_H_
