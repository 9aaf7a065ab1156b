// Reed-Solomon error correction over GF(256) as QR symbols use it: the field
// polynomial x^8 + x^4 + x^3 + x^2 + 1 and generator polynomials whose roots
// are alpha^0 ... alpha^(n-1), with alpha = 2.
#ifndef ZENK_COMMON_QR_REED_SOLOMON_H_
#define ZENK_COMMON_QR_REED_SOLOMON_H_

#include <array>
#include <cstdint>
#include <span>

#include "common/qr/qr_tables.h"

namespace zenk::qr {

// gf256_multiply returns the product of `a` and `b` in the QR field.
[[nodiscard]] std::uint8_t gf256_multiply(std::uint8_t a, std::uint8_t b) noexcept;

// gf256_power returns alpha^`exponent` (the exponent taken modulo 255).
[[nodiscard]] std::uint8_t gf256_power(unsigned exponent) noexcept;

// The generator polynomial of degree `degree`, monic: coefficients[i] is the
// coefficient of x^(degree - 1 - i), the leading 1 left out.
struct RsGenerator {
  int degree = 0;
  std::array<std::uint8_t, kQrMaxEccPerBlock> coefficients{};
};

// rs_generator returns the generator polynomial of degree `degree`
// (1 to kQrMaxEccPerBlock).
[[nodiscard]] RsGenerator rs_generator(int degree) noexcept;

// rs_remainder writes to `out` (generator.degree bytes) the remainder of
// data(x) * x^degree divided by the generator: the error-correction codewords
// that follow `data` in its block.
void rs_remainder(std::span<const std::uint8_t> data, const RsGenerator& generator,
                  std::span<std::uint8_t> out) noexcept;

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_REED_SOLOMON_H_
