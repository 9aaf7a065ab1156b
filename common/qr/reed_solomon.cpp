#include "common/qr/reed_solomon.h"

#include <algorithm>
#include <cstddef>

#include "common/platform/invariant.h"

namespace zenk::qr {
namespace {

constexpr unsigned kFieldPolynomial = 0x11D;

struct FieldTables {
  std::array<std::uint8_t, 255> exp{};  // exp[i] = alpha^i
  std::array<std::uint8_t, 256> log{};  // log[alpha^i] = i; log[0] unused
};

constexpr FieldTables make_tables() {
  FieldTables t;
  unsigned x = 1;
  for (unsigned i = 0; i < 255; ++i) {
    t.exp[i] = static_cast<std::uint8_t>(x);
    t.log[x] = static_cast<std::uint8_t>(i);
    x <<= 1;
    if (x & 0x100) x ^= kFieldPolynomial;
  }
  return t;
}

constexpr FieldTables kTables = make_tables();

// alpha generates the whole multiplicative group, so the powers run through
// all 255 non-zero elements before they repeat.
static_assert(kTables.exp[254] != 1 && kTables.log[1] == 0 &&
              kTables.exp[kTables.log[0x8E]] == 0x8E);

}  // namespace

std::uint8_t gf256_multiply(std::uint8_t a, std::uint8_t b) noexcept {
  if (a == 0 || b == 0) return 0;
  return kTables.exp[(kTables.log[a] + kTables.log[b]) % 255];
}

std::uint8_t gf256_power(unsigned exponent) noexcept { return kTables.exp[exponent % 255]; }

RsGenerator rs_generator(int degree) noexcept {
  ZENK_INVARIANT(degree >= 1 && degree <= kQrMaxEccPerBlock);
  RsGenerator g;
  g.degree = degree;
  // Multiply out (x - alpha^0)(x - alpha^1)...; subtraction is addition (xor).
  // coefficients holds the product's lower terms, highest first, after the
  // implicit leading 1; it starts as the polynomial 1 (no lower terms).
  const auto n = static_cast<std::size_t>(degree);
  auto& c = g.coefficients;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t root = gf256_power(static_cast<unsigned>(i));
    // (x^i + c[0] x^(i-1) + ... + c[i-1]) * (x + root) has i + 1 lower terms:
    // term j takes the old term j (shifted up by x) plus root times the old
    // term above it. Going down from the top reads only old terms.
    for (std::size_t j = i + 1; j-- > 0;) {
      const std::uint8_t shifted = j < i ? c[j] : 0;
      const std::uint8_t above = j == 0 ? 1 : c[j - 1];
      c[j] = static_cast<std::uint8_t>(shifted ^ gf256_multiply(above, root));
    }
  }
  return g;
}

void rs_remainder(std::span<const std::uint8_t> data, const RsGenerator& generator,
                  std::span<std::uint8_t> out) noexcept {
  const auto n = static_cast<std::size_t>(generator.degree);
  ZENK_INVARIANT(out.size() == n);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  // Polynomial long division, one data byte at a time; `out` is the running
  // remainder, highest term first.
  for (const std::uint8_t byte : data) {
    const std::uint8_t factor = static_cast<std::uint8_t>(byte ^ out[0]);
    std::copy(out.begin() + 1, out.end(), out.begin());
    out[n - 1] = 0;
    if (factor == 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] =
          static_cast<std::uint8_t>(out[i] ^ gf256_multiply(generator.coefficients[i], factor));
    }
  }
}

}  // namespace zenk::qr
