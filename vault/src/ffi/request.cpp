/*
 * Reads one string member as a view; callers cannot tell a missing member from "".
 */
#include "vault/src/ffi/request.h"

namespace zenk::ffi {

std::string_view request_string(const json::Value& request, std::string_view name) noexcept {
  const json::Value* member = request.find(name);
  if (member == nullptr || !member->is_string()) return {};
  return member->as_string();
}

}  // namespace zenk::ffi
