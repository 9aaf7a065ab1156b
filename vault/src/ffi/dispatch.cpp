/*
 * Scans the operation table in order and runs the first entry whose name matches "op", so every
 * failed lookup shares one error reply.
 */
#include "vault/src/ffi/dispatch.h"

#include "vault/src/ffi/error_reply.h"

namespace zenk::ffi {

json::Value dispatch(const json::Value& request) {
  const json::Value* op = request.find("op");
  if (op != nullptr && op->is_string()) {
    std::string_view name = op->as_string();
    for (const Operation& operation : operations()) {
      if (operation.name == name) return operation.run(request);
    }
  }
  return invalid_reply("unknown op");
}

}  // namespace zenk::ffi
