#include "common/blake3/hasher.h"

#include <new>
#include <type_traits>

#include "common/blake3/upstream.h"

namespace zenk::blake3 {
namespace internal {

void prime_cpu_dispatch() noexcept {
  // A function-local static is initialised once, and every later reader
  // synchronises with that initialisation.
  static const bool primed = (static_cast<void>(blake3_simd_degree()), true);
  static_cast<void>(primed);
}

}  // namespace internal

namespace {

// The C state that Hasher's constructor placed in its storage.
template <typename Storage>
auto* state_of(Storage& storage) noexcept {
  using State = std::conditional_t<std::is_const_v<Storage>, const blake3_hasher, blake3_hasher>;
  return std::launder(reinterpret_cast<State*>(storage.data()));
}

}  // namespace

Hasher::Hasher() noexcept {
  static_assert(sizeof(blake3_hasher) <= kStateBytes, "Hasher::kStateBytes too small");
  static_assert(alignof(blake3_hasher) <= 8, "Hasher state needs stronger alignment");
  static_assert(BLAKE3_OUT_LEN == kDigestBytes);
  internal::prime_cpu_dispatch();
  // blake3_hasher is a C struct (trivial), so the bytes become one here.
  blake3_hasher_init(new (state_.data()) blake3_hasher);
}

void Hasher::update(std::span<const std::uint8_t> data) noexcept {
  if (!data.empty()) blake3_hasher_update(state_of(state_), data.data(), data.size());
}

Digest Hasher::finalize() const noexcept {
  Digest out;
  blake3_hasher_finalize(state_of(state_), out.data(), out.size());
  return out;
}

void Hasher::reset() noexcept { blake3_hasher_reset(state_of(state_)); }

Digest hash(std::span<const std::uint8_t> data) noexcept {
  Hasher hasher;
  hasher.update(data);
  return hasher.finalize();
}

}  // namespace zenk::blake3
