// Checking a downloaded installer against the length and SHA-256 digest that
// its release announcement gives.
#ifndef ZENK_VAULT_SRC_UPDATE_TRUST_INSTALLER_FILE_H_
#define ZENK_VAULT_SRC_UPDATE_TRUST_INSTALLER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vault/src/update/trust/update_error.h"

namespace zenk::update {

// The largest piece read at once; the file is never mapped or held whole.
inline constexpr std::size_t kInstallerReadBlock = 1 << 20;

// check_installer_file reads the file at `path` (UTF-8) from start to end in
// blocks of at most kInstallerReadBlock bytes, hashing them with SHA-256,
// while other processes stay free to read, write and delete it. It never
// changes the file. The failure is always kind File, with the detail:
//   - the OS error text ("description (os error N)") when the file cannot be
//     opened or read;
//   - "size " + bytes read + " != " + `expected_size` (decimal) when the
//     length differs, whatever the digest;
//   - "sha256" when `expected_sha256` is not the 64 lower-case hex digits of
//     the digest (other lengths included). The comparison looks at every
//     byte. Callers lower-case the expected digest.
// A failure of the hashing library also gives File with its text.
std::expected<void, UpdateError> check_installer_file(const std::string& path,
                                                      std::uint64_t expected_size,
                                                      std::string_view expected_sha256);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_TRUST_INSTALLER_FILE_H_
