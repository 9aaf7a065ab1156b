// The owner key ring: the Ed25519 public keys that the programs trust,
// compiled in from the owner key file when the product is built.
#ifndef ZENK_UPDATE_TRUST_OWNER_KEYS_H_
#define ZENK_UPDATE_TRUST_OWNER_KEYS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zenk::update {

inline constexpr std::size_t kPublicKeyBytes = 32;
using PublicKey = std::array<std::uint8_t, kPublicKeyBytes>;

// OwnerKeys holds the keys that envelopes may be signed with. A key the key
// file does not supply usably is 32 zero bytes (a placeholder), which never
// verifies a signature.
struct OwnerKeys {
  std::optional<PublicKey> test;  // signer "test"; only in test builds
  PublicKey main{};               // signer "main": the owner's first main key
  PublicKey backup{};             // signer "backup": signs key updates and anything else

  friend bool operator==(const OwnerKeys&, const OwnerKeys&) = default;
};

// is_placeholder is true for the all-zero key that stands in for a key the
// key file lacks.
bool is_placeholder(const PublicKey& key) noexcept;

// has_placeholder is true when the main or the backup key is a placeholder,
// as in a build made with the unfilled production key file.
bool has_placeholder(const OwnerKeys& keys) noexcept;

// parse_owner_keys reads an owner key file: a JSON object whose "main" and
// "backup" members are Base64 (standard alphabet, padded) of 32-byte keys,
// trimmed of surrounding white space before decoding; any other member
// ("_comment") is ignored. A member that is absent, not a string, not
// Base64 or not 32 bytes long gives a placeholder. `test_key` is the
// Base64 test key of a test build (trimmed the same way), or nothing; a
// test key that does not decode to 32 bytes leaves `test` absent. A JSON
// text that is not an object has no members (both keys are placeholders);
// returns nothing only when `file_text` is not JSON.
std::optional<OwnerKeys> parse_owner_keys(std::string_view file_text,
                                          std::optional<std::string_view> test_key);

// owner_keys builds the key ring from the key file embedded in the program
// (and the embedded test key of a test build), anew on each call so that
// no process-wide copy exists. The embedded file is checked when the
// program is built; should it still not parse, the program is broken and
// stops here.
//
// The embedded bytes come from exactly one of the libraries that
// zenk_owner_keys_library() makes in CMake (zenk_owner_keys for the
// product, zenk_owner_keys_testing for tests); a program that links
// zenk_trust and calls owner_keys() must link one of them.
OwnerKeys owner_keys();

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_OWNER_KEYS_H_
