/*
 * Turns the key options of a command into a signer. A key that is not a PKCS#11 URI is read as a
 * key file path; otherwise the URI and options are merged into one token request, and conflicts
 * are refused before the token is opened.
 */
#include "tools/zenk-sign/key_source.h"

#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/pkcs11_uri.h"

namespace zenk::sign {

std::expected<TokenKeyRequest, std::string> token_request(const KeyOptions& options) {
  auto uri = parse_pkcs11_uri(options.key);
  if (!uri) return std::unexpected(std::move(uri.error()));
  // Counts the sources given: --pin-file plus a pin-source in the URI makes 2 and is refused,
  // while 0 is allowed.
  const int pin_sources = int{options.pin_file.has_value()} + int{options.pin_env.has_value()} +
                          int{uri->pin_file.has_value()};
  if (pin_sources > 1) {
    return std::unexpected("give one PIN source: --pin-file, --pin-env or the URI's pin-source");
  }
  if (options.module && uri->module_path && *options.module != *uri->module_path) {
    return std::unexpected("--module and the URI's module-path name different modules");
  }
  TokenKeyRequest request;
  // The option wins over the URI's module-path; with neither, the path is empty. This reads `uri`,
  // so it must come before the move below.
  request.module_path = options.module.value_or(uri->module_path.value_or(""));
  request.pin = {options.pin_file, options.pin_env};
  request.uri = *std::move(uri);
  return request;
}

std::expected<std::unique_ptr<Signer>, std::string> open_signer(const KeyOptions& options) {
  if (!is_pkcs11_uri(options.key)) {
    if (options.module || options.pin_file || options.pin_env) {
      return std::unexpected("--module, --pin-file and --pin-env go with a token key only");
    }
    auto pair = read_key_file(options.key);
    if (!pair) return std::unexpected(std::move(pair.error()));
    return std::make_unique<KeyFileSigner>(*std::move(pair), options.key);
  }
  auto request = token_request(options);
  if (!request) return std::unexpected(std::move(request.error()));
  auto signer = open_token_signer(*request);
  if (!signer) return std::unexpected(signer.error().text());
  return *std::move(signer);
}

}  // namespace zenk::sign
