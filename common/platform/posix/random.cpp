#include "common/platform/random.h"

#include <errno.h>
#include <sys/random.h>

#include "common/platform/wipe.h"

namespace zenk::platform {

bool random_bytes(std::span<std::uint8_t> out) noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom returns at most 32 MiB per call and may be interrupted.
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      secure_zero(out.data(), out.size());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zenk::platform
