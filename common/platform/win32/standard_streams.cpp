#include "common/platform/standard_streams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>

namespace zenk::platform {
namespace {

// One ReadFile or WriteFile moves at most a DWORD of bytes; pipes take
// smaller pieces anyway.
constexpr std::size_t kMaxPiece = 1 << 20;

}  // namespace

void use_binary_standard_streams() noexcept {
  // The C runtime's descriptors translate line ends in text mode; the raw
  // reads and writes below go around them, but anything else that uses the
  // C streams must see the bytes unchanged too.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

std::expected<std::size_t, int> read_standard_input(std::span<std::uint8_t> out) noexcept {
  if (out.empty()) return 0;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;  // no input at all
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min(out.size(), kMaxPiece));
  if (!::ReadFile(input, out.data(), want, &n, nullptr)) {
    const DWORD error = ::GetLastError();
    // A message-mode pipe fails a read that is smaller than the message, yet
    // fills the buffer: those bytes are read, the rest of the message waits
    // for the next read.
    if (error == ERROR_MORE_DATA && n > 0) return static_cast<std::size_t>(n);
    // A pipe whose writers have all closed it reports its end this way.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(static_cast<int>(error));
  }
  return static_cast<std::size_t>(n);
}

std::expected<void, int> write_standard_output(std::span<const std::uint8_t> bytes) noexcept {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  }
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
    // A pipe whose reader has gone fails with ERROR_NO_DATA (or
    // ERROR_BROKEN_PIPE): an error value, never the end of the process.
    if (!::WriteFile(output, bytes.data(), piece, &n, nullptr)) {
      return std::unexpected(static_cast<int>(::GetLastError()));
    }
    if (n == 0) return std::unexpected(static_cast<int>(ERROR_WRITE_FAULT));
    bytes = bytes.subspan(n);
  }
  return {};
}

void write_standard_error(std::string_view text) noexcept {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  while (!text.empty()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min(text.size(), kMaxPiece));
    if (!::WriteFile(error, text.data(), piece, &n, nullptr) || n == 0) return;
    text.remove_prefix(n);
  }
}

}  // namespace zenk::platform
