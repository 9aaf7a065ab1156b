#include "common/platform/wipe.h"

#include <windows.h>

namespace zenk::platform {

void secure_zero(void* data, std::size_t size) noexcept {
  // SecureZeroMemory writes through a volatile pointer, so the stores stay.
  if (size != 0) ::SecureZeroMemory(data, size);
}

}  // namespace zenk::platform
