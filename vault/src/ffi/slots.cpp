#include "vault/src/ffi/slots.h"

namespace zenk::ffi {

// Function-local statics: constructed on first use (thread-safe), so no
// operation can see a slot before it exists, whatever the load order.
UnlockedSlot& unlocked_slot() {
  static UnlockedSlot slot;
  return slot;
}

EnrolmentSlot& enrolment_slot() {
  static EnrolmentSlot slot;
  return slot;
}

}  // namespace zenk::ffi
