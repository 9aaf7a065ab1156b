#include "common/platform/heap_arenas.h"

#if defined(__linux__)
#include <malloc.h>
#endif

namespace zenk::platform {

void use_one_heap_arena() noexcept {
#if defined(M_ARENA_MAX)
  // A hint: when refused, the threads get heaps of their own as before.
  (void)::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace zenk::platform
