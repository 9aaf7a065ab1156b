/*
 * Compares a file on disk with an expected byte count and SHA-256 digest. One pass feeds each
 * block to the hasher and adds up the bytes read; the digest is finished only once the count
 * matches. The first failure ends the check with a File error.
 */
#include "vault/src/update/trust/installer_file.h"

#include <vector>

#include "common/codec/hex.h"
#include "common/crypto/secret_bytes.h"
#include "common/crypto/sha256.h"
#include "common/platform/file.h"
#include "common/platform/os_error.h"

namespace zenk::update {

std::expected<void, UpdateError> check_installer_file(const std::string& path,
                                                      std::uint64_t expected_size,
                                                      std::string_view expected_sha256) {
  auto file = platform::ReadOnlyFile::open(path);
  if (!file) return std::unexpected(UpdateError::file(platform::os_error_text(file.error())));

  auto hasher = crypto::Sha256::create();
  if (!hasher) return std::unexpected(UpdateError::file(crypto::display_text(hasher.error())));

  // On the heap, since 1 << 20 bytes (1 MiB) is a lot for a stack; every read reuses it.
  std::vector<std::uint8_t> block(kInstallerReadBlock);
  std::uint64_t total = 0;
  for (;;) {
    auto n = file->read(block);
    if (!n) return std::unexpected(UpdateError::file(platform::os_error_text(n.error())));
    if (*n == 0) break;
    // Only the first *n bytes count: after a short read the rest of the block still holds older
    // data.
    hasher->update(std::span<const std::uint8_t>(block.data(), *n));
    total += *n;
  }

  // The size goes first, so a short or long file always reports its length.
  if (total != expected_size) {
    return std::unexpected(UpdateError::file("size " + std::to_string(total) +
                                             " != " + std::to_string(expected_size)));
  }

  const std::string actual = codec::hex_encode(hasher->finish());
  const auto as_bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()),
                                         s.size());
  };
  // constant_time_equal refuses other lengths and looks at every byte.
  if (!crypto::constant_time_equal(as_bytes(actual), as_bytes(expected_sha256))) {
    return std::unexpected(UpdateError::file("sha256"));
  }
  return {};
}

}  // namespace zenk::update
