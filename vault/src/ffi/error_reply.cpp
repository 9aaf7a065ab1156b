/*
 * Turns a VaultError into reply JSON; invalid_reply wraps a bare message in such an error, so both
 * paths share one layout.
 */
#include "vault/src/ffi/error_reply.h"

namespace zenk::ffi {

json::Value error_reply(const vault::VaultError& error) {
  json::Value reply = json::Value::object();
  reply.set("error", json::Value::string(vault::error_name(error.kind)));
  switch (error.kind) {
    case vault::VaultErrorKind::kRate:
      reply.set("until", json::Value::number(error.until));
      break;
    case vault::VaultErrorKind::kDevice:
    case vault::VaultErrorKind::kInvalid:
      reply.set("message", json::Value::string(error.message));
      break;
    // Other kinds carry the name alone, so a new kind with data needs its own case.
    default:
      break;
  }
  return reply;
}

json::Value invalid_reply(std::string_view message) {
  return error_reply(vault::VaultError::invalid(std::string(message)));
}

}  // namespace zenk::ffi
