// Strict Ed25519 verification on libgcrypt's public integer and curve
// functions, giving libsodium's verdict for every input: S < L; neither R nor
// A is one of the small-order encodings; A is canonical (y < p) and on the
// curve; and [S]B - [k]A, k = SHA-512(R || A || M) mod L, encodes to R
// exactly (the cofactorless equation; a non-canonical R can never match).
//
// How libgcrypt is used, and why:
// - Points are decoded here with plain modular arithmetic; libgcrypt's own
//   EdDSA decoding and verification are not used.
// - A curve context keeps scratch values that every point operation writes,
//   and gcry_mpi_ec_mul resizes its input point in place, so no context or
//   MPI is shared between threads: each verification makes its own context
//   (a few microseconds) and its own MPIs from the byte constants below.
// - libgcrypt's Ed25519 field routines stop the process when an operand is
//   not stored at full width. gcry_mpi_ec_mul widens its input point itself;
//   so points built here only ever go into gcry_mpi_ec_mul, and only its
//   results go into gcry_mpi_ec_add and gcry_mpi_ec_get_affine.
// - Every input is public, so nothing here needs to run in constant time.
#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "common/crypto/ed25519.h"
#include "common/crypto/ed25519_backends.h"
#include "common/crypto/gcrypt_mpi.h"
#include "common/crypto/init.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {
namespace {

using Bytes32 = std::array<std::uint8_t, 32>;

// The curve's numbers as big-endian bytes, derived once from their
// definitions (derive_constants).
struct CurveConstants {
  Bytes32 p{};               // 2^255 - 19
  Bytes32 d{};               // -121665 / 121666 mod p
  Bytes32 sqrt_minus_one{};  // 2^((p - 1) / 4) mod p
  Bytes32 sqrt_exponent{};   // (p - 5) / 8
  Bytes32 order{};           // L = 2^252 + 27742317777372353535851937790883648493
  Bytes32 base_x{};          // B: y = 4/5, x even
  Bytes32 base_y{};
};

// The same numbers as MPIs, owned by one verification.
struct Curve {
  Mpi p, d, sqrt_minus_one, sqrt_exponent, order, base_x, base_y;
};

struct AffinePoint {
  Mpi x, y;
};

Mpi mpi_of(unsigned long value) noexcept { return Mpi(gcry_mpi_set_ui(nullptr, value)); }

bool is_small_order_encoding(ByteView encoding) noexcept {
  return std::any_of(kEd25519SmallOrderEncodings.begin(), kEd25519SmallOrderEncodings.end(),
                     [&](const auto& bad) {
                       return std::equal(bad.begin(), bad.end() - 1, encoding.begin()) &&
                              (encoding[31] & 0x7f) == bad[31];
                     });
}

// decode_point reads the encoding of RFC 8032 (y little-endian, the parity
// of x in the top bit): nothing for y >= p, for a y with no x on the curve,
// and for x = 0 with the parity bit set.
std::optional<AffinePoint> decode_point(ByteView encoding, const Curve& c) noexcept {
  Bytes32 y_bytes{};
  std::copy_n(encoding.begin(), y_bytes.size(), y_bytes.begin());
  const bool x_odd = (y_bytes[31] & 0x80) != 0;
  y_bytes[31] &= 0x7f;
  Mpi y = mpi_from_little_endian(y_bytes);
  if (!y || gcry_mpi_cmp(y.get(), c.p.get()) >= 0) return std::nullopt;

  // x^2 = u / v with u = y^2 - 1, v = d y^2 + 1 (never zero: -1/d is not a
  // square). As p = 5 (mod 8), the candidate x = u v^3 (u v^7)^((p - 5) / 8)
  // has v x^2 = u or -u when u / v is a square; in the second case
  // multiplying by sqrt(-1) fixes the sign.
  Mpi one = mpi_of(1), yy = new_mpi(), u = new_mpi(), v = new_mpi();
  gcry_mpi_mulm(yy.get(), y.get(), y.get(), c.p.get());
  gcry_mpi_subm(u.get(), yy.get(), one.get(), c.p.get());
  gcry_mpi_mulm(v.get(), c.d.get(), yy.get(), c.p.get());
  gcry_mpi_addm(v.get(), v.get(), one.get(), c.p.get());
  Mpi v3 = new_mpi(), uv3 = new_mpi(), uv7 = new_mpi(), x = new_mpi();
  gcry_mpi_mulm(v3.get(), v.get(), v.get(), c.p.get());
  gcry_mpi_mulm(v3.get(), v3.get(), v.get(), c.p.get());
  gcry_mpi_mulm(uv3.get(), u.get(), v3.get(), c.p.get());
  gcry_mpi_mulm(uv7.get(), uv3.get(), v3.get(), c.p.get());
  gcry_mpi_mulm(uv7.get(), uv7.get(), v.get(), c.p.get());
  gcry_mpi_powm(x.get(), uv7.get(), c.sqrt_exponent.get(), c.p.get());
  gcry_mpi_mulm(x.get(), x.get(), uv3.get(), c.p.get());

  Mpi vxx = new_mpi();
  gcry_mpi_mulm(vxx.get(), x.get(), x.get(), c.p.get());
  gcry_mpi_mulm(vxx.get(), vxx.get(), v.get(), c.p.get());
  if (gcry_mpi_cmp(vxx.get(), u.get()) != 0) {
    gcry_mpi_addm(vxx.get(), vxx.get(), u.get(), c.p.get());
    if (gcry_mpi_cmp_ui(vxx.get(), 0) != 0) return std::nullopt;  // not on the curve
    gcry_mpi_mulm(x.get(), x.get(), c.sqrt_minus_one.get(), c.p.get());
  }
  if (x_odd && gcry_mpi_cmp_ui(x.get(), 0) == 0) return std::nullopt;
  if ((gcry_mpi_test_bit(x.get(), 0) != 0) != x_odd) {
    gcry_mpi_sub(x.get(), c.p.get(), x.get());
  }
  return AffinePoint{std::move(x), std::move(y)};
}

// encode_point writes the affine (x, y) as 32 bytes; false on a libgcrypt
// failure.
bool encode_point(const AffinePoint& point, const Curve& c, Bytes32& out) noexcept {
  Mpi x = new_mpi(), y = new_mpi();
  gcry_mpi_mod(x.get(), point.x.get(), c.p.get());
  gcry_mpi_mod(y.get(), point.y.get(), c.p.get());
  Bytes32 big_endian{};
  if (!mpi_to_big_endian(y, big_endian)) return false;
  std::reverse_copy(big_endian.begin(), big_endian.end(), out.begin());
  if (gcry_mpi_test_bit(x.get(), 0)) out[31] |= 0x80;
  return true;
}

std::optional<CurveConstants> derive_constants() noexcept {
  CurveConstants k;
  Mpi p = new_mpi(), d = new_mpi(), inverse = new_mpi(), e = new_mpi(), sqrt_m1 = new_mpi();
  gcry_mpi_mul_2exp(p.get(), mpi_of(1).get(), 255);
  gcry_mpi_sub_ui(p.get(), p.get(), 19);

  if (!gcry_mpi_invm(inverse.get(), mpi_of(121666).get(), p.get())) return std::nullopt;
  gcry_mpi_sub_ui(d.get(), p.get(), 121665);
  gcry_mpi_mulm(d.get(), d.get(), inverse.get(), p.get());

  // 2 is not a square mod p, so 2^((p - 1) / 4) is a square root of -1.
  gcry_mpi_sub_ui(e.get(), p.get(), 1);
  gcry_mpi_rshift(e.get(), e.get(), 2);
  gcry_mpi_powm(sqrt_m1.get(), mpi_of(2).get(), e.get(), p.get());
  gcry_mpi_sub_ui(e.get(), p.get(), 5);
  gcry_mpi_rshift(e.get(), e.get(), 3);

  static constexpr std::uint8_t kOrderLow[] = {0x14, 0xde, 0xf9, 0xde, 0xa2, 0xf7, 0x9c, 0xd6,
                                               0x58, 0x12, 0x63, 0x1a, 0x5c, 0xf5, 0xd3, 0xed};
  Mpi order = mpi_from_big_endian(kOrderLow);
  if (!order) return std::nullopt;
  Mpi high = new_mpi();
  gcry_mpi_mul_2exp(high.get(), mpi_of(1).get(), 252);
  gcry_mpi_add(order.get(), order.get(), high.get());

  if (!mpi_to_big_endian(p, k.p) || !mpi_to_big_endian(d, k.d) ||
      !mpi_to_big_endian(sqrt_m1, k.sqrt_minus_one) || !mpi_to_big_endian(e, k.sqrt_exponent) ||
      !mpi_to_big_endian(order, k.order)) {
    return std::nullopt;
  }

  // The base point from its definition, through the same decoder as A.
  Curve c{std::move(p), std::move(d), std::move(sqrt_m1), std::move(e), std::move(order),
          nullptr, nullptr};
  Mpi base_y = new_mpi();
  if (!gcry_mpi_invm(inverse.get(), mpi_of(5).get(), c.p.get())) return std::nullopt;
  gcry_mpi_mulm(base_y.get(), mpi_of(4).get(), inverse.get(), c.p.get());
  Bytes32 base{};
  if (!encode_point(AffinePoint{mpi_of(0), std::move(base_y)}, c, base)) return std::nullopt;
  auto b = decode_point(base, c);
  if (!b || !mpi_to_big_endian(b->x, k.base_x) || !mpi_to_big_endian(b->y, k.base_y)) {
    return std::nullopt;
  }

  // One curve context made here, before any thread can race on the tables
  // libgcrypt fills on the first one; and a check that libgcrypt's curve
  // of that name is the one derived above.
  gcry_ctx_t raw = nullptr;
  if (gcry_mpi_ec_new(&raw, nullptr, "Ed25519") != 0) return std::nullopt;
  GcryContext ctx(raw);
  Mpi ctx_p(gcry_mpi_ec_get_mpi("p", ctx.get(), 1));
  Mpi ctx_d(gcry_mpi_ec_get_mpi("b", ctx.get(), 1));
  Mpi ctx_n(gcry_mpi_ec_get_mpi("n", ctx.get(), 1));
  MpiPoint ctx_g(gcry_mpi_ec_get_point("g", ctx.get(), 1));
  if (!ctx_p || !ctx_d || !ctx_n || !ctx_g) return std::nullopt;
  gcry_mpi_mod(ctx_d.get(), ctx_d.get(), c.p.get());  // libgcrypt stores d as a negative number
  Mpi gx = new_mpi(), gy = new_mpi(), gz = new_mpi();
  gcry_mpi_point_get(gx.get(), gy.get(), gz.get(), ctx_g.get());
  gcry_mpi_mulm(b->x.get(), b->x.get(), gz.get(), c.p.get());  // compare projectively
  gcry_mpi_mulm(b->y.get(), b->y.get(), gz.get(), c.p.get());
  gcry_mpi_mod(gx.get(), gx.get(), c.p.get());
  gcry_mpi_mod(gy.get(), gy.get(), c.p.get());
  if (gcry_mpi_cmp(ctx_p.get(), c.p.get()) != 0 || gcry_mpi_cmp(ctx_d.get(), c.d.get()) != 0 ||
      gcry_mpi_cmp(ctx_n.get(), c.order.get()) != 0 || gcry_mpi_cmp(gx.get(), b->x.get()) != 0 ||
      gcry_mpi_cmp(gy.get(), b->y.get()) != 0) {
    return std::nullopt;
  }
  return k;
}

// The constants, derived by the first caller; null when that failed, which
// makes every verification fail.
const CurveConstants* curve_constants() noexcept {
  static std::once_flag once;
  static std::optional<CurveConstants> constants;
  std::call_once(once, [] { constants = derive_constants(); });
  return constants ? &*constants : nullptr;
}

std::optional<Curve> load_curve(const CurveConstants& k) noexcept {
  Curve c{mpi_from_big_endian(k.p),
          mpi_from_big_endian(k.d),
          mpi_from_big_endian(k.sqrt_minus_one),
          mpi_from_big_endian(k.sqrt_exponent),
          mpi_from_big_endian(k.order),
          mpi_from_big_endian(k.base_x),
          mpi_from_big_endian(k.base_y)};
  if (!c.p || !c.d || !c.sqrt_minus_one || !c.sqrt_exponent || !c.order || !c.base_x ||
      !c.base_y) {
    return std::nullopt;
  }
  return c;
}

// k = SHA-512(R || A || M) read little-endian, reduced mod L.
Mpi challenge(ByteView r, ByteView public_key, ByteView message, const Curve& c) noexcept {
  auto md = open_md(GCRY_MD_SHA512, 0);
  if (!md) return nullptr;
  gcry_md_write(md->get(), r.data(), r.size());
  gcry_md_write(md->get(), public_key.data(), public_key.size());
  if (!message.empty()) gcry_md_write(md->get(), message.data(), message.size());
  const unsigned char* digest = gcry_md_read(md->get(), GCRY_MD_SHA512);
  if (digest == nullptr) return nullptr;
  Mpi k = mpi_from_little_endian(ByteView(digest, 64));
  if (!k) return nullptr;
  gcry_mpi_mod(k.get(), k.get(), c.order.get());
  return k;
}

MpiPoint affine_to_point(const Mpi& x, const Mpi& y) noexcept {
  return MpiPoint(gcry_mpi_point_set(nullptr, x.get(), y.get(), mpi_of(1).get()));
}

}  // namespace

bool verify_ed25519_gcrypt(ByteView public_key, ByteView message, ByteView signature) noexcept {
  if (public_key.size() != kEd25519PublicKeyBytes || signature.size() != kEd25519SignatureBytes) {
    return false;
  }
  const ByteView r = signature.first(32);
  if (is_small_order_encoding(r) || is_small_order_encoding(public_key)) return false;
  if (!initialise_crypto()) return false;
  const CurveConstants* constants = curve_constants();
  if (constants == nullptr) return false;
  auto c = load_curve(*constants);
  if (!c) return false;

  Mpi s = mpi_from_little_endian(signature.last(32));
  if (!s || gcry_mpi_cmp(s.get(), c->order.get()) >= 0) return false;
  auto a = decode_point(public_key, *c);
  if (!a) return false;
  Mpi k = challenge(r, public_key, message, *c);
  if (!k) return false;

  gcry_ctx_t raw = nullptr;
  if (gcry_mpi_ec_new(&raw, nullptr, "Ed25519") != 0) return false;
  GcryContext ctx(raw);

  // [S]B + [k](-A): the negation is exact for every A, a torsion part
  // included, which [L - k]A would not be.
  Mpi minus_ax = new_mpi();
  gcry_mpi_subm(minus_ax.get(), c->p.get(), a->x.get(), c->p.get());
  MpiPoint base = affine_to_point(c->base_x, c->base_y);
  MpiPoint minus_a = affine_to_point(minus_ax, a->y);
  MpiPoint sb(gcry_mpi_point_new(0)), minus_ka(gcry_mpi_point_new(0)), sum(gcry_mpi_point_new(0));
  gcry_mpi_ec_mul(sb.get(), s.get(), base.get(), ctx.get());
  gcry_mpi_ec_mul(minus_ka.get(), k.get(), minus_a.get(), ctx.get());
  gcry_mpi_ec_add(sum.get(), sb.get(), minus_ka.get(), ctx.get());

  AffinePoint check{new_mpi(), new_mpi()};
  if (gcry_mpi_ec_get_affine(check.x.get(), check.y.get(), sum.get(), ctx.get()) != 0) {
    return false;  // no affine form: impossible on this curve's complete formulas
  }
  Bytes32 encoded{};
  if (!encode_point(check, *c, encoded)) return false;
  return std::equal(encoded.begin(), encoded.end(), r.begin());
}

}  // namespace zenk::crypto::internal
