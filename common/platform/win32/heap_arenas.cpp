#include "common/platform/heap_arenas.h"

namespace zenk::platform {

void use_one_heap_arena() noexcept {}

}  // namespace zenk::platform
