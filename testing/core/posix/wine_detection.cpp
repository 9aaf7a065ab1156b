/*
 * On POSIX the answer is a constant, with nothing probed.
 */
#include "testing/core/wine_detection.h"

namespace zenk::testing {

bool running_under_wine() noexcept { return false; }

}  // namespace zenk::testing
