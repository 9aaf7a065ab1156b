/*
 * Converts byte strings to libgcrypt integers and back, with the handles' deleters beside them.
 * Little-endian input is reversed and passed to the big-endian reader, so libgcrypt does the
 * parsing in one place.
 */
#include "common/crypto/gcrypt_mpi.h"

#include <gcrypt.h>

#include <algorithm>

namespace zenk::crypto::internal {

void MpiCloser::operator()(gcry_mpi* m) const noexcept { gcry_mpi_release(m); }
void MpiPointCloser::operator()(gcry_mpi_point* p) const noexcept { gcry_mpi_point_release(p); }
void GcryContextCloser::operator()(gcry_context* c) const noexcept { gcry_ctx_release(c); }

Mpi new_mpi() noexcept { return Mpi(gcry_mpi_new(0)); }

Mpi mpi_from_big_endian(ByteView bytes) noexcept {
  gcry_mpi_t m = nullptr;
  if (gcry_mpi_scan(&m, GCRYMPI_FMT_USG, bytes.data(), bytes.size(), nullptr) != 0) {
    gcry_mpi_release(m);
    return nullptr;
  }
  return Mpi(m);
}

Mpi mpi_from_little_endian(ByteView bytes) noexcept {
  std::array<std::uint8_t, 64> reversed{};
  if (bytes.size() > reversed.size()) return nullptr;
  // The reversed bytes fill the front of the array and only that part is read on; the unused zeros
  // behind them would otherwise scale the value. Bytes 01 02 become 02 01, which is 513.
  std::reverse_copy(bytes.begin(), bytes.end(), reversed.begin());
  return mpi_from_big_endian(ByteView(reversed).first(bytes.size()));
}

bool mpi_to_big_endian(const Mpi& m, std::array<std::uint8_t, 32>& out) noexcept {
  std::array<std::uint8_t, 32> digits{};
  std::size_t written = 0;
  // The unsigned format writes the fewest bytes that hold the value (none
  // for zero); right-align them.
  if (gcry_mpi_print(GCRYMPI_FMT_USG, digits.data(), digits.size(), &written, m.get()) != 0 ||
      written > digits.size()) {
    return false;
  }
  out.fill(0);
  // For 258, `written` is 2 and the bytes land in out[30] and out[31].
  std::copy_n(digits.begin(), written, out.end() - static_cast<std::ptrdiff_t>(written));
  return true;
}

}  // namespace zenk::crypto::internal
