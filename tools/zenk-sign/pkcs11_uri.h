// PKCS#11 key addresses (RFC 7512 URIs) as zenk-sign's --key takes them:
//   pkcs11:token=T;object=L;id=%01;type=private?module-path=/m.so&pin-source=file:/p
#ifndef ZENK_TOOLS_ZENK_SIGN_PKCS11_URI_H_
#define ZENK_TOOLS_ZENK_SIGN_PKCS11_URI_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::sign {

// Pkcs11Uri is a parsed address; an attribute that is absent selects
// anything. Values are percent-decoded.
struct Pkcs11Uri {
  // Token selection, compared with the token's information fields.
  std::optional<std::string> token;  // label
  std::optional<std::string> manufacturer;
  std::optional<std::string> model;
  std::optional<std::string> serial;
  // Key selection.
  std::optional<std::string> object;  // CKA_LABEL
  std::optional<std::vector<std::uint8_t>> id;  // CKA_ID
  // Query attributes.
  std::optional<std::string> module_path;
  std::optional<std::string> pin_file;  // from pin-source=file:PATH
};

// is_pkcs11_uri is true when `text` starts with the scheme "pkcs11:" in any
// letter case; --key then holds a URI, else a key file path.
bool is_pkcs11_uri(std::string_view text) noexcept;

// parse_pkcs11_uri parses `text` strictly: an unknown, empty or repeated
// attribute, a bad percent escape, a type other than "private", a
// pin-source that is not a file, and any pin-value (a PIN never goes on a
// command line) are errors that name the attribute.
std::expected<Pkcs11Uri, std::string> parse_pkcs11_uri(std::string_view text);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_PKCS11_URI_H_
