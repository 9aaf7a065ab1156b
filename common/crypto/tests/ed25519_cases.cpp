#include "common/crypto/tests/ed25519_cases.h"

#include <sodium.h>

#include <algorithm>

#include "common/crypto/ed25519_backends.h"

namespace zenk::crypto::testing {
namespace {

using Scalar = std::array<std::uint8_t, 32>;

// SplitMix64: small, fast and good enough to spread test inputs.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
  void fill(std::span<std::uint8_t> out) {
    for (auto& b : out) b = byte();
  }
  template <std::size_t N>
  std::array<std::uint8_t, N> bytes() {
    std::array<std::uint8_t, N> out{};
    fill(out);
    return out;
  }

 private:
  std::uint64_t state_;
};

// Message lengths: mostly short, sometimes a few blocks, rarely long.
std::vector<std::uint8_t> random_message(Rng& rng) {
  const std::uint64_t pick = rng.below(100);
  const std::size_t len = pick < 70 ? rng.below(65) : pick < 95 ? rng.below(1025) : rng.below(8193);
  std::vector<std::uint8_t> m(len);
  rng.fill(m);
  return m;
}

Scalar random_scalar(Rng& rng) {
  const auto wide = rng.bytes<64>();
  Scalar s{};
  crypto_core_ed25519_scalar_reduce(s.data(), wide.data());
  return s;
}

// [s]B for a scalar that is not 0 mod L (random ones never are in practice;
// 1 stands in for the other).
Point32 base_times(Scalar& s) {
  Point32 p{};
  if (crypto_scalarmult_ed25519_base_noclamp(p.data(), s.data()) != 0) {
    s = Scalar{1};
    (void)crypto_scalarmult_ed25519_base_noclamp(p.data(), s.data());
  }
  return p;
}

Point32 add_points(const Point32& a, const Point32& b) {
  Point32 sum{};
  if (crypto_core_ed25519_add(sum.data(), a.data(), b.data()) != 0) return a;
  return sum;
}

// k = SHA-512(R || A || M) mod L.
Scalar challenge(const Point32& r, const Point32& a, std::span<const std::uint8_t> m) {
  crypto_hash_sha512_state st;
  crypto_hash_sha512_init(&st);
  crypto_hash_sha512_update(&st, r.data(), r.size());
  crypto_hash_sha512_update(&st, a.data(), a.size());
  crypto_hash_sha512_update(&st, m.data(), m.size());
  std::array<std::uint8_t, 64> h{};
  crypto_hash_sha512_final(&st, h.data());
  Scalar k{};
  crypto_core_ed25519_scalar_reduce(k.data(), h.data());
  return k;
}

// S = r + k a mod L.
Scalar response(const Scalar& r, const Scalar& k, const Scalar& a) {
  Scalar ka{}, s{};
  crypto_core_ed25519_scalar_mul(ka.data(), k.data(), a.data());
  crypto_core_ed25519_scalar_add(s.data(), r.data(), ka.data());
  return s;
}

void set_signature(Ed25519Case& c, const Point32& r, const Scalar& s) {
  std::copy(r.begin(), r.end(), c.signature.begin());
  std::copy(s.begin(), s.end(), c.signature.begin() + 32);
}

// A signature by libsodium's own signer.
Ed25519Case valid_case(Rng& rng) {
  Ed25519Case c;
  const auto seed = rng.bytes<32>();
  std::array<std::uint8_t, 64> sk{};
  crypto_sign_seed_keypair(c.public_key.data(), sk.data(), seed.data());
  c.message = random_message(rng);
  crypto_sign_detached(c.signature.data(), nullptr, c.message.data(), c.message.size(),
                       sk.data());
  sodium_memzero(sk.data(), sk.size());
  return c;
}

// The 14 small-order encodings: the seven y values with either sign bit.
Point32 small_order_encoding(std::uint64_t n) {
  Point32 e = internal::kEd25519SmallOrderEncodings[n % 7];
  if ((n / 7) % 2 == 1) e[31] |= 0x80;
  return e;
}

const std::vector<Point32>& torsion() {
  static const std::vector<Point32> points = torsion_points(internal::kEd25519SmallOrderEncodings[2]);
  return points;
}

Ed25519Case mutated_case(Rng& rng) {
  Ed25519Case c = valid_case(rng);
  const std::uint64_t changes = 1 + rng.below(4);
  for (std::uint64_t i = 0; i < changes; ++i) {
    const std::uint64_t where = rng.below(3);
    std::span<std::uint8_t> target = where == 0   ? std::span<std::uint8_t>(c.public_key)
                                     : where == 1 ? std::span<std::uint8_t>(c.signature)
                                                  : std::span<std::uint8_t>(c.message);
    if (target.empty()) {
      c.message.push_back(rng.byte());
      continue;
    }
    const std::size_t at = rng.below(target.size());
    switch (rng.below(3)) {
      case 0: target[at] ^= static_cast<std::uint8_t>(1u << rng.below(8)); break;
      case 1: target[at] = rng.byte(); break;
      default:
        if (where == 2) {
          c.message.resize(rng.below(c.message.size() + 2));
        } else {
          target[at] ^= 0x80;
        }
        break;
    }
  }
  return c;
}

Ed25519Case scalar_near_order_case(Rng& rng, std::uint64_t variant) {
  Ed25519Case c = valid_case(rng);
  Scalar s{};
  std::copy_n(c.signature.begin() + 32, 32, s.begin());
  const Scalar one{1};
  Scalar out{};
  switch (variant % 10) {
    case 0: {  // L - 1
      out = kGroupOrder;
      out[0] -= 1;
      break;
    }
    case 1: out = kGroupOrder; break;
    case 2: (void)add_le(kGroupOrder, one, out); break;
    case 3: (void)add_le(s, kGroupOrder, out); break;  // the malleated twin
    case 4: {  // S + nL, n = 2 ... 15, as far as it fits
      out = s;
      const std::uint64_t n = 2 + rng.below(14);
      for (std::uint64_t i = 0; i < n; ++i) {
        Scalar next{};
        if (!add_le(out, kGroupOrder, next)) break;
        out = next;
      }
      break;
    }
    case 5: out.fill(0xff); break;
    case 6: out = s; out[31] |= static_cast<std::uint8_t>(0x10u << rng.below(4)); break;
    case 7: out = rng.bytes<32>(); break;
    case 8: {  // just above L by a random small amount
      Scalar small{};
      small[0] = static_cast<std::uint8_t>(1 + rng.below(255));
      (void)add_le(kGroupOrder, small, out);
      break;
    }
    default: out = Scalar{}; break;  // S = 0
  }
  std::copy(out.begin(), out.end(), c.signature.begin() + 32);
  return c;
}

// Small-order A and R with the equation otherwise satisfied where it can
// be, so that only the small-order test refuses them.
Ed25519Case small_order_case(Rng& rng, std::uint64_t variant) {
  Ed25519Case c;
  c.message = random_message(rng);
  const Point32 bad = small_order_encoding(variant);
  Scalar a = random_scalar(rng), r = random_scalar(rng);
  const Point32 a_point = base_times(a);
  const Point32 r_point = base_times(r);
  switch ((variant / 14) % 3) {
    case 0: {  // A small, R = [r]B, S = r: holds whenever [k]A is the neutral element
      c.public_key = bad;
      set_signature(c, r_point, r);
      break;
    }
    case 1: {  // R small, S = k a: holds when R encodes the neutral element
      c.public_key = a_point;
      set_signature(c, bad, response(Scalar{}, challenge(bad, a_point, c.message), a));
      break;
    }
    default: {  // both small, S = 0 or random
      c.public_key = bad;
      const Point32 r_bad = small_order_encoding(rng.below(14));
      set_signature(c, r_bad, rng.below(2) == 0 ? Scalar{} : random_scalar(rng));
      break;
    }
  }
  return c;
}

// A = [a]B + T1, R = [r]B + T2 and S = r + k a: the cofactorless equation
// holds exactly when T2 = -[k]T1, so both verdicts occur.
Ed25519Case torsion_case(Rng& rng) {
  Ed25519Case c;
  c.message = random_message(rng);
  const auto& t = torsion();
  Scalar a = random_scalar(rng), r = random_scalar(rng);
  c.public_key = add_points(base_times(a), t[rng.below(8)]);
  const Point32 r_point = add_points(base_times(r), t[rng.below(8)]);
  set_signature(c, r_point, response(r, challenge(r_point, c.public_key, c.message), a));
  return c;
}

// y + p for a small y (both signs), or any y in [p, 2^255).
Point32 non_canonical_encoding(Rng& rng) {
  Point32 e{};
  e.fill(0xff);
  e[31] = 0x7f;
  if (rng.below(2) == 0) {
    e[0] = static_cast<std::uint8_t>(0xed + rng.below(19));  // p + 0 ... p + 18
  } else {
    e[0] = static_cast<std::uint8_t>(0xed + rng.below(19));
    e[1] = static_cast<std::uint8_t>(0xff - rng.below(2));  // a few just below p too
  }
  if (rng.below(2) == 1) e[31] |= 0x80;
  return e;
}

Ed25519Case non_canonical_case(Rng& rng) {
  Ed25519Case c = rng.below(2) == 0 ? valid_case(rng) : torsion_case(rng);
  const Point32 e = non_canonical_encoding(rng);
  const std::uint64_t where = rng.below(3);
  if (where != 1) c.public_key = e;
  if (where != 0) std::copy(e.begin(), e.end(), c.signature.begin());
  if (where == 0) {
    // R = [r]B and S = r: the equation then holds whenever [k]A is the
    // neutral element, so only the encoding rule can refuse.
    Scalar r = random_scalar(rng);
    set_signature(c, base_times(r), r);
  }
  return c;
}

Ed25519Case random_key_case(Rng& rng) {
  Ed25519Case c;
  c.public_key = rng.bytes<32>();
  c.message = random_message(rng);
  Scalar r = random_scalar(rng);
  const Point32 r_point = rng.below(2) == 0 ? base_times(r) : rng.bytes<32>();
  set_signature(c, r_point, random_scalar(rng));
  return c;
}

// The sign bit of A, of R or of both flipped (negating the point), with S
// recomputed over the flipped encodings: a verifier that ignored the bit
// would accept.
Ed25519Case sign_flip_case(Rng& rng) {
  Ed25519Case c;
  c.message = random_message(rng);
  Scalar a = random_scalar(rng), r = random_scalar(rng);
  c.public_key = base_times(a);
  if (rng.below(4) == 0) c.public_key = add_points(c.public_key, torsion()[rng.below(8)]);
  Point32 r_point = base_times(r);
  const std::uint64_t which = rng.below(3);
  if (which != 1) c.public_key[31] ^= 0x80;
  if (which != 0) r_point[31] ^= 0x80;
  set_signature(c, r_point, response(r, challenge(r_point, c.public_key, c.message), a));
  return c;
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t index) {
  Rng r(seed ^ (index * 0xd6e8feb86659fd93ULL));
  return r.next();
}

}  // namespace

const Point32 kGroupOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                             0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

std::string_view case_kind_name(Ed25519CaseKind kind) {
  switch (kind) {
    case Ed25519CaseKind::kValid: return "valid";
    case Ed25519CaseKind::kMutated: return "mutated bytes";
    case Ed25519CaseKind::kScalarNearOrder: return "S near L";
    case Ed25519CaseKind::kSmallOrderPoint: return "small-order A/R";
    case Ed25519CaseKind::kTorsionComponent: return "torsion components";
    case Ed25519CaseKind::kNonCanonical: return "non-canonical A/R";
    case Ed25519CaseKind::kRandomKey: return "random A";
    case Ed25519CaseKind::kSignFlip: return "sign bit flipped";
  }
  return "?";
}

Ed25519CaseKind case_kind(std::uint64_t index) {
  return static_cast<Ed25519CaseKind>(index % kEd25519CaseKinds);
}

Ed25519Case make_case(std::uint64_t seed, std::uint64_t index) {
  Rng rng(mix(seed, index));
  // Within a kind, the running number picks the variant in turn, so every
  // small-order encoding and every S variant comes up in any long run.
  const std::uint64_t variant = index / kEd25519CaseKinds;
  switch (case_kind(index)) {
    case Ed25519CaseKind::kValid: return valid_case(rng);
    case Ed25519CaseKind::kMutated: return mutated_case(rng);
    case Ed25519CaseKind::kScalarNearOrder: return scalar_near_order_case(rng, variant);
    case Ed25519CaseKind::kSmallOrderPoint: return small_order_case(rng, variant);
    case Ed25519CaseKind::kTorsionComponent: return torsion_case(rng);
    case Ed25519CaseKind::kNonCanonical: return non_canonical_case(rng);
    case Ed25519CaseKind::kRandomKey: return random_key_case(rng);
    case Ed25519CaseKind::kSignFlip: return sign_flip_case(rng);
  }
  return {};
}

std::vector<Point32> torsion_points(const Point32& order_eight) {
  std::vector<Point32> points{order_eight};
  for (int i = 1; i < 8; ++i) {
    Point32 next{};
    if (crypto_core_ed25519_add(next.data(), points.back().data(), order_eight.data()) != 0) {
      return {};
    }
    points.push_back(next);
  }
  return points;
}

bool add_le(const Point32& a, const Point32& b, Point32& sum) {
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned v = unsigned{a[i]} + unsigned{b[i]} + carry;
    sum[i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  return carry == 0;
}

}  // namespace zenk::crypto::testing
