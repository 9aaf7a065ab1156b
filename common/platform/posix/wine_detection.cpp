#include "common/platform/wine_detection.h"

namespace zenk::platform {

bool running_under_wine() noexcept { return false; }

}  // namespace zenk::platform
