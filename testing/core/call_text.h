// One request through the static call frame (zenk::ffi::call, the body of
// zv_call), with the reply copied into a std::string and the library's
// buffer released, for tests and benchmarks. The copy is an ordinary string
// that nothing wipes: never for product code, where replies may hold
// secrets.
#ifndef ZENK_TESTING_CORE_CALL_TEXT_H_
#define ZENK_TESTING_CORE_CALL_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault/src/ffi/call_frame.h"

namespace zenk::testing {

inline std::string call_text(std::string_view request) {
  std::size_t length = 0;
  std::uint8_t* reply =
      ffi::call(reinterpret_cast<const std::uint8_t*>(request.data()), request.size(), &length);
  std::string text(reinterpret_cast<const char*>(reply), length);
  ffi::free_reply(reply, length);
  return text;
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_CALL_TEXT_H_
