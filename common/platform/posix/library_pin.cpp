#include "common/platform/library_pin.h"

#include <dlfcn.h>

namespace zenk::platform {

void keep_library_loaded(const void* address) noexcept {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return;
  Dl_info own{};
  if (::dladdr(reinterpret_cast<const void*>(&keep_library_loaded), &own) != 0 &&
      own.dli_fbase == info.dli_fbase) {
    return;  // linked into this module
  }
  // A second reference that is never dropped, on a library already loaded.
  (void)::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace zenk::platform
