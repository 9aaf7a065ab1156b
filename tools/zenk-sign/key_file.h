// Secret key files of the signing tool.
//
// A key file is one line of JSON, {"format":"zenk-sign-key-1","seed":S}, where
// S is the padded standard Base64 of the 32-byte Ed25519 seed (the RFC 8032
// private key). The public key is always derived from the seed, so a file
// cannot pair a seed with someone else's public key.
#ifndef ZENK_TOOLS_ZENK_SIGN_KEY_FILE_H_
#define ZENK_TOOLS_ZENK_SIGN_KEY_FILE_H_

#include <expected>
#include <string>
#include <string_view>

#include "common/crypto/ed25519_sign.h"
#include "common/platform/wipe.h"
#include "update/trust/owner_keys.h"

namespace zenk::sign {

inline constexpr std::string_view kKeyFileFormat = "zenk-sign-key-1";

// public_key returns the public half of `pair` as the key ring stores it.
update::PublicKey public_key(const crypto::Ed25519KeyPair& pair);

// key_file_text returns the key file text of `pair` (with a final line feed).
platform::SecretString key_file_text(const crypto::Ed25519KeyPair& pair);

// parse_key_file reads the key pair from a key file text. The error says
// what is wrong without quoting the text.
std::expected<crypto::Ed25519KeyPair, std::string> parse_key_file(std::string_view text);

// read_key_file reads and parses the key file at `path`; errors start with
// the path.
std::expected<crypto::Ed25519KeyPair, std::string> read_key_file(const std::string& path);

// write_key_file stores `pair` in a new file at `path`, readable only by its
// owner; it never replaces an existing file. Errors start with the path.
std::expected<void, std::string> write_key_file(const std::string& path,
                                                const crypto::Ed25519KeyPair& pair);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_KEY_FILE_H_
