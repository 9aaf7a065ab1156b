/*
 * Reads a file in blocks of up to 64 KiB into a self-wiping buffer until a read returns zero
 * bytes; a failed open or read becomes the error.
 */
#include "tools/zenk-sign/read_file.h"

#include <array>

#include "common/platform/file.h"
#include "common/platform/os_error.h"

namespace zenk::sign {

std::expected<crypto::SecretBytes, std::string> read_file(const std::string& path) {
  const auto failure = [&](int code) { return path + ": " + platform::os_error_text(code); };
  auto file = platform::ReadOnlyFile::open_any(path);
  if (!file) return std::unexpected(failure(file.error()));
  crypto::SecretBytes bytes;
  std::array<std::uint8_t, 64 * 1024> block{};
  for (;;) {
    auto n = file->read(block);
    if (!n) {
      // The stack block still holds file bytes and does not wipe itself, so both ways out of the
      // loop clear it.
      platform::secure_zero(block.data(), block.size());
      return std::unexpected(failure(n.error()));
    }
    if (*n == 0) break;
    bytes.append(std::span<const std::uint8_t>(block.data(), *n));
  }
  platform::secure_zero(block.data(), block.size());
  return bytes;
}

}  // namespace zenk::sign
