#include "hostbridge/src/main/framing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "common/codec/utf8.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/standard_streams.h"

namespace zenk::hostbridge {
namespace {

// Fills `out` completely; false when the input ends or fails first.
bool read_exactly(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const auto n = platform::read_standard_input(out);
    if (!n || *n == 0) return false;
    out = out.subspan(*n);
  }
  return true;
}

// Reads `length` bytes and drops them, never more; stops early at the end
// of the input or a read error.
void discard(std::uint32_t length) {
  std::array<std::uint8_t, 64 * 1024> buffer;
  while (length > 0) {
    const auto piece = std::span(buffer).first(std::min<std::size_t>(length, buffer.size()));
    const auto n = platform::read_standard_input(piece);
    if (!n || *n == 0) return;
    length -= static_cast<std::uint32_t>(*n);
  }
}

}  // namespace

std::expected<std::string, ReadError> read_message() {
  std::uint8_t prefix[4];
  if (!read_exactly(prefix)) return std::unexpected(ReadError::kLength);
  std::uint32_t length = 0;
  std::memcpy(&length, prefix, sizeof length);  // native byte order
  if (length == 0 || length >= kRequestLengthLimit) {
    // Whether all of the body could be read makes no difference to the reply.
    if (length != 0 && length <= kDiscardedBodyLimit) discard(length);
    return std::unexpected(ReadError::kLength);
  }

  std::string body(length, '\0');
  if (!read_exactly(std::span(reinterpret_cast<std::uint8_t*>(body.data()), body.size()))) {
    return std::unexpected(ReadError::kBody);
  }
  if (!codec::is_valid_utf8(body)) return std::unexpected(ReadError::kBody);
  return body;
}

std::string reply_frame(const Reply& reply) {
  json::Value body = json::Value::object();
  body.set("message", json::Value::string(reply.message));
  body.set("result_code", json::Value::number(static_cast<std::uint64_t>(reply.result_code)));
  // "message" sorts before "result_code": the sorted writer keeps the order
  // the protocol fixes.
  const json::String text = json::to_text(body);
  const auto length = static_cast<std::uint32_t>(text.size());
  std::string frame(sizeof length, '\0');
  std::memcpy(frame.data(), &length, sizeof length);
  frame.append(text.data(), text.size());
  return frame;
}

std::expected<void, int> send_reply(const Reply& reply) {
  const std::string frame = reply_frame(reply);
  return platform::write_standard_output(
      std::span(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
}

}  // namespace zenk::hostbridge
