// The per-user master key behind the POSIX DpapiProvider, and the machine id
// its blobs are bound to. Internal to the provider; failures are errno codes.
#ifndef ZENK_COMMON_DEVICE_KEY_POSIX_MASTER_KEY_H_
#define ZENK_COMMON_DEVICE_KEY_POSIX_MASTER_KEY_H_

#include <cstddef>
#include <expected>
#include <string>

#include "common/crypto/secret_bytes.h"

namespace zenk::platform::posix {

inline constexpr std::size_t kMasterKeyBytes = 32;

// master_key_path returns $XDG_DATA_HOME/zenk/device.key when XDG_DATA_HOME is
// an absolute path, else <home>/.local/share/zenk/device.key with <home> from
// $HOME (when absolute) or the user database.
[[nodiscard]] std::expected<std::string, int> master_key_path();

// read_master_key returns the key stored at `path`: a regular file (not a
// link) of exactly kMasterKeyBytes bytes owned by the effective user.
// ENOENT when there is none; EINVAL for a file of another kind or size,
// EACCES for another owner.
[[nodiscard]] std::expected<crypto::SecretBytes, int> read_master_key(const std::string& path);

// read_or_create_master_key returns the key at `path`, creating it first when
// there is none: the missing folders with mode 0700, then fresh random bytes
// in a temporary file of mode 0600 that is hard-linked into place. A link
// never replaces an existing file, so when several threads or processes race,
// all of them end up with the one key that was linked first.
[[nodiscard]] std::expected<crypto::SecretBytes, int> read_or_create_master_key(
    const std::string& path);

// read_machine_id returns the content of /etc/machine-id without trailing
// white space, or an empty text when the file does not exist.
[[nodiscard]] std::expected<std::string, int> read_machine_id();

}  // namespace zenk::platform::posix

#endif  // ZENK_COMMON_DEVICE_KEY_POSIX_MASTER_KEY_H_
