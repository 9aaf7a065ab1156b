// The two exported functions of the shared library.
#include "vault/include/zv.h"
#include "vault/src/ffi/call_frame.h"

extern "C" ZV_EXPORT uint8_t* zv_call(const uint8_t* request, size_t request_length,
                                      size_t* reply_length) {
  return zenk::ffi::call(request, request_length, reply_length);
}

extern "C" ZV_EXPORT void zv_free(uint8_t* reply, size_t reply_length) {
  zenk::ffi::free_reply(reply, reply_length);
}
