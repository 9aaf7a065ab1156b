// What --key names: a key file path, or a PKCS#11 URI of a key in a token,
// with the options that go with a token key.
#ifndef ZENK_TOOLS_ZENK_SIGN_KEY_SOURCE_H_
#define ZENK_TOOLS_ZENK_SIGN_KEY_SOURCE_H_

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "tools/zenk-sign/signer.h"
#include "tools/zenk-sign/token_signer.h"

namespace zenk::sign {

struct KeyOptions {
  std::string key;                     // --key (or a command's KEY argument)
  std::optional<std::string> module;   // --module
  std::optional<std::string> pin_file; // --pin-file
  std::optional<std::string> pin_env;  // --pin-env
};

// token_request turns options whose key is a PKCS#11 URI into a request.
// Errors: a bad URI (naming the attribute), more than one PIN source, a
// module named both by --module and by a different module-path.
std::expected<TokenKeyRequest, std::string> token_request(const KeyOptions& options);

// open_signer returns the signer of a key file or of a token key. Token
// options (--module, --pin-file, --pin-env) with a key file are an error.
std::expected<std::unique_ptr<Signer>, std::string> open_signer(const KeyOptions& options);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_KEY_SOURCE_H_
