// The native-messaging host's request parser (the body of one frame).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/check.h"
#include "hostbridge/src/main/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto command = zenk::hostbridge::parse_command(body);
  if (command) FUZZ_CHECK(!command->valueless_by_exception());
  return 0;
}
