/*
 * Reports on or empties the two process-wide slots, locking each separately, so another thread may
 * act between the two steps.
 */
#include "vault/src/ffi/session_operations.h"

#include "common/device_key/device_key.h"
#include "vault/src/ffi/slots.h"

namespace zenk::ffi {
namespace {

json::Value ok_reply() {
  json::Value reply = json::Value::object();
  reply.set("ok", json::Value::boolean(true));
  return reply;
}

}  // namespace

json::Value op_status(const json::Value&) {
  // One slot at a time, in this order; never both locks at once.
  const bool unlocked = unlocked_slot().filled();
  // If an enroll_confirm completes between the two reads, both flags come out false although the
  // vault is now unlocked.
  const bool pending = enrolment_slot().filled();
  json::Value reply = json::Value::object();
  reply.set("device", json::Value::string(platform::device_key_provider().kind()));
  reply.set("pending", json::Value::boolean(pending));
  reply.set("unlocked", json::Value::boolean(unlocked));
  return reply;
}

json::Value op_lock(const json::Value&) {
  unlocked_slot().clear();
  enrolment_slot().clear();
  return ok_reply();
}

// Clearing an empty slot changes nothing, so this replies ok even with no enrolment pending.
json::Value op_enroll_cancel(const json::Value&) {
  enrolment_slot().clear();
  return ok_reply();
}

}  // namespace zenk::ffi
