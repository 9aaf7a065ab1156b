#include "common/platform/library_pin.h"

namespace zenk::platform {

// The Windows build links libgcrypt (the one caller) into each module
// statically, so there is no other module to keep.
void keep_library_loaded(const void*) noexcept {}

}  // namespace zenk::platform
