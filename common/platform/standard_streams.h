// The program's standard input, output and error as raw byte streams, for
// programs that speak a binary protocol over them.
#ifndef ZENK_COMMON_PLATFORM_STANDARD_STREAMS_H_
#define ZENK_COMMON_PLATFORM_STANDARD_STREAMS_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace zenk::platform {

// use_binary_standard_streams puts standard input and output into binary
// mode: no line-end translation and no end-of-file byte (_setmode with
// _O_BINARY on Windows; POSIX streams are always binary). Call it before the
// first read or write.
void use_binary_standard_streams() noexcept;

// read_standard_input reads at most out.size() bytes straight from standard
// input, with no buffer in between, so nothing past what the caller asks for
// is ever taken from the stream. Returns how many bytes it wrote to `out`:
// at least one, or 0 at the end of the input (or for an empty `out`). A
// message of a message-mode pipe (Windows) is read over as many calls as it
// takes, like any other stream.
// Interrupted reads are retried. Errors are OS error codes.
[[nodiscard]] std::expected<std::size_t, int> read_standard_input(
    std::span<std::uint8_t> out) noexcept;

// write_standard_output writes all of `bytes` to standard output, with no
// buffer in between (nothing is left to flush). A reader that has gone away
// is an error (EPIPE on POSIX, ERROR_NO_DATA on Windows), never the end of
// the process. Errors are OS error codes.
[[nodiscard]] std::expected<void, int> write_standard_output(
    std::span<const std::uint8_t> bytes) noexcept;

// write_standard_error writes `text` to standard error as far as it can;
// failures are ignored (there is nowhere left to report them).
void write_standard_error(std::string_view text) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_STANDARD_STREAMS_H_
