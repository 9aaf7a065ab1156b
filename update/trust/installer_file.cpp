#include "update/trust/installer_file.h"

#include <algorithm>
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
  if (!file && file.error() == platform::kNotARegularFile) {
    return std::unexpected(UpdateError::file(std::string(kNotRegularFileDetail)));
  }
  if (!file) return std::unexpected(UpdateError::file(platform::os_error_text(file.error())));

  auto hasher = crypto::Sha256::create();
  if (!hasher) return std::unexpected(UpdateError::file(crypto::display_text(hasher.error())));

  std::vector<std::uint8_t> block(kInstallerReadBlock);
  std::uint64_t total = 0;
  for (;;) {
    // Never more than one byte past the announced size.
    const std::uint64_t left = expected_size - total;  // total <= expected_size here
    const std::size_t room =
        left >= block.size() ? block.size() : static_cast<std::size_t>(left) + 1;
    auto n = file->read(std::span(block.data(), room));
    if (!n) return std::unexpected(UpdateError::file(platform::os_error_text(n.error())));
    if (*n == 0) break;
    hasher->update(std::span<const std::uint8_t>(block.data(), *n));
    total += *n;
    if (total > expected_size) {
      // Longer than announced: report its whole length, as a full read would.
      total = std::max(total, file->size().value_or(total));
      break;
    }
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
