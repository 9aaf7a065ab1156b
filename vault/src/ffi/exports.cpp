// The two exported functions of the shared library.
#include "common/crypto/init.h"
#include "vault/include/zv.h"
#include "vault/src/ffi/call_frame.h"

namespace {

// libgcrypt sets itself up with allocations whose failure ends the process
// (it has no error result for them); doing that while the library is loaded
// keeps it out of every zv_call. Should it fail, each call that needs
// crypto reports the crypto error.
[[maybe_unused]] const bool g_crypto_ready = zenk::crypto::initialise_crypto().has_value();

}  // namespace

extern "C" ZV_EXPORT uint8_t* zv_call(const uint8_t* request, size_t request_length,
                                      size_t* reply_length) {
  return zenk::ffi::call(request, request_length, reply_length);
}

extern "C" ZV_EXPORT void zv_free(uint8_t* reply, size_t reply_length) {
  zenk::ffi::free_reply(reply, reply_length);
}
