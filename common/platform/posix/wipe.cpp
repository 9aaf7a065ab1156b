#include "common/platform/wipe.h"

#include <string.h>

namespace zenk::platform {

void secure_zero(void* data, std::size_t size) noexcept {
  if (size != 0) explicit_bzero(data, size);
}

}  // namespace zenk::platform
