#include <algorithm>
#include <array>
#include <cstdint>

#include "common/platform/file.h"
#include "common/platform/whole_file.h"

namespace zenk::platform {

std::expected<std::string, int> read_whole_file(const std::string& path, std::size_t max_bytes) {
  auto file = ReadOnlyFile::open(path);
  if (!file) return std::unexpected(file.error());
  const auto size = file->size();
  if (!size) return std::unexpected(size.error());
  if (*size > max_bytes) return std::unexpected(kFileTooLong);
  std::string out;
  out.reserve(static_cast<std::size_t>(*size));
  std::array<std::uint8_t, 65536> buffer;
  for (;;) {
    // One byte more than the limit allows tells a file that grew past it.
    const std::size_t left = max_bytes - out.size();
    const std::size_t room = left >= buffer.size() ? buffer.size() : left + 1;
    auto n = file->read(std::span(buffer.data(), room));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    if (*n > max_bytes - out.size()) return std::unexpected(kFileTooLong);
    out.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

}  // namespace zenk::platform
