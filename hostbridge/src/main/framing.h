// Native-messaging frames on standard input and output: a 4-byte length in
// the machine's byte order (little-endian on every target we build), then
// that many bytes of UTF-8 JSON.
#ifndef ZENK_HOSTBRIDGE_SRC_MAIN_FRAMING_H_
#define ZENK_HOSTBRIDGE_SRC_MAIN_FRAMING_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "hostbridge/src/commands/reply.h"

namespace zenk::hostbridge {

// Request lengths from this value up (and 0) are refused; the largest
// request body is one byte less.
inline constexpr std::uint32_t kRequestLengthLimit = 100 * 1024;

// The body of a refused request up to this length is still read, and thrown
// away, before the reply: a browser writes the whole message before it reads
// the reply, and when the host ended without reading it that write would fail
// (a broken pipe) and the browser would drop the reply. Longer bodies are not
// read at all.
inline constexpr std::uint32_t kDiscardedBodyLimit = 16 * 1024 * 1024;

enum class ReadError : std::uint8_t {
  kLength,  // no 4 length bytes, or a length of 0 or at least the limit
  kBody,    // fewer body bytes than announced, or bytes that are not UTF-8
};

// read_message reads one frame from standard input and returns its body. It
// reads the 4 length bytes and then exactly the announced number of bytes,
// never more: whatever follows the frame stays in the stream. A refused
// length (kLength) reads no body when it is 0 or above kDiscardedBodyLimit;
// otherwise its body is read and thrown away first, as far as the input
// goes (an early end or a read error ends that, with the same error). It
// allocates nothing for a refused body.
[[nodiscard]] std::expected<std::string, ReadError> read_message();

// reply_frame returns the frame of a reply: the length, then the compact
// body {"message":...,"result_code":...} with the message escaped as JSON
// requires.
[[nodiscard]] std::string reply_frame(const Reply& reply);

// send_reply writes the frame of `reply` to standard output in one unbuffered
// write sequence (so nothing is left to flush). The error is the OS error
// code of a write that failed, for example because the reader has gone.
[[nodiscard]] std::expected<void, int> send_reply(const Reply& reply);

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_MAIN_FRAMING_H_
