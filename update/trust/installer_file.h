// Checking a downloaded installer against the length and SHA-256 digest that
// its release announcement gives.
#ifndef ZENK_UPDATE_TRUST_INSTALLER_FILE_H_
#define ZENK_UPDATE_TRUST_INSTALLER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "update/trust/update_error.h"

namespace zenk::update {

// The largest piece read at once; the file is never mapped or held whole.
inline constexpr std::size_t kInstallerReadBlock = 1 << 20;

// The detail for an installer path that names no regular file.
inline constexpr std::string_view kNotRegularFileDetail = "not a regular file";

// check_installer_file reads the regular file at `path` (UTF-8) from its
// start in blocks of at most kInstallerReadBlock bytes, hashing them with
// SHA-256, while other processes stay free to read, write and delete it. It
// reads at most `expected_size` + 1 bytes: one more than that already
// decides. It never changes the file. The failure is always kind File, with
// the detail:
//   - kNotRegularFileDetail when `path` names a FIFO, a device or anything
//     else that is not a regular file (it is refused when opened, without
//     waiting and without reading);
//   - the OS error text ("description (os error N)") when the file cannot be
//     opened or read;
//   - "size " + the file's length + " != " + `expected_size` (decimal) when
//     the length differs, whatever the digest (a longer file's length is its
//     size on the disk, as it is not read to its end);
//   - "sha256" when `expected_sha256` is not the 64 lower-case hex digits of
//     the digest (other lengths included). The comparison looks at every
//     byte. Callers lower-case the expected digest.
// A failure of the hashing library also gives File with its text.
std::expected<void, UpdateError> check_installer_file(const std::string& path,
                                                      std::uint64_t expected_size,
                                                      std::string_view expected_sha256);

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_INSTALLER_FILE_H_
