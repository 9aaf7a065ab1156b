#include "common/platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "common/platform/wipe.h"

namespace zenk::platform {

bool random_bytes(std::span<std::uint8_t> out) noexcept {
  // The system-preferred generator needs no algorithm handle. One call takes
  // at most ULONG bytes, so long buffers go in pieces.
  constexpr std::size_t kMaxPiece = 0x4000'0000;
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t piece = std::min(out.size() - done, kMaxPiece);
    const NTSTATUS status = ::BCryptGenRandom(nullptr, out.data() + done, static_cast<ULONG>(piece),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      secure_zero(out.data(), out.size());
      return false;
    }
    done += piece;
  }
  return true;
}

}  // namespace zenk::platform
