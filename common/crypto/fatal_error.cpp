#include "common/crypto/fatal_error.h"

#include <gcrypt.h>

namespace zenk::crypto {
namespace {

EndProgram g_end = nullptr;

// libgcrypt aborts when its handler returns, so this one never does.
void on_fatal_error(void*, int, const char*) noexcept { g_end(); }

}  // namespace

EndProgram program_end() noexcept { return g_end; }

void end_program_on_fatal_error(EndProgram end) noexcept {
  // Unlike the other handler setters, this one runs none of libgcrypt's
  // initialisation, so it is safe before the allocations it guards.
  g_end = end;
  gcry_set_fatalerror_handler(&on_fatal_error, nullptr);
}

}  // namespace zenk::crypto
