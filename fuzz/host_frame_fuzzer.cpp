// The native-messaging host's frame reader on standard input, and the
// request parser on the body it returns. The input is the whole byte stream
// the engine would send.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/codec/utf8.h"
#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "hostbridge/src/main/framing.h"
#include "hostbridge/src/main/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zenk::fuzz::feed_standard_input(std::span(data, size));
  auto body = zenk::hostbridge::read_message();
  if (!body) return 0;
  // A body is exactly the announced length, below the limit, and UTF-8.
  std::uint32_t length = 0;
  FUZZ_CHECK(size >= sizeof length);
  std::memcpy(&length, data, sizeof length);
  FUZZ_CHECK(length != 0 && length < zenk::hostbridge::kRequestLengthLimit);
  FUZZ_CHECK(body->size() == length);
  FUZZ_CHECK(std::memcmp(body->data(), data + sizeof length, length) == 0);
  FUZZ_CHECK(zenk::codec::is_valid_utf8(*body));
  (void)zenk::hostbridge::parse_command(*body);
  return 0;
}
