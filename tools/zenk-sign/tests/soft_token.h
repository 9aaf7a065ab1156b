// A SoftHSM token in a folder of the test's own (its SOFTHSM2_CONF set in
// the test process, so the programs it starts inherit it), and the PKCS#11
// calls that put keys into it the way an owner imports a seed.
#ifndef ZENK_TOOLS_ZENK_SIGN_TESTS_SOFT_TOKEN_H_
#define ZENK_TOOLS_ZENK_SIGN_TESTS_SOFT_TOKEN_H_

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "update/trust/owner_keys.h"

namespace zenk::sign::testing {

inline constexpr const char* kTokenLabel = "zenk-main";
inline constexpr const char* kPin = "1234";

class SoftToken {
 public:
  // Makes the token folder below `dir` and an initialised token labelled
  // kTokenLabel with user PIN kPin.
  explicit SoftToken(const std::filesystem::path& dir);

  static std::string module() { return ZENK_SOFTHSM_MODULE; }

  // import_key creates a private key of the 32-byte `seed` and a public
  // key object `public_key` (normally the seed's own), both with `label`
  // and the one-byte id `id`; returns false when the token refused.
  bool import_key(const std::string& label, std::uint8_t id, std::span<const std::uint8_t> seed,
                  const update::PublicKey& public_key, bool always_authenticate = false) const;

  // generate_with_opensc makes a key pair with pkcs11-tool (which writes
  // the curve as a printable string); false when it failed.
  bool generate_with_opensc(const std::string& label, std::uint8_t id) const;
};

}  // namespace zenk::sign::testing

#endif  // ZENK_TOOLS_ZENK_SIGN_TESTS_SOFT_TOKEN_H_
