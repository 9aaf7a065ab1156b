// The Unicode data of the UTS #46 step, as sorted arrays that
// common/url/idna_tables/generate.mjs writes into idna_tables.cpp. They are
// constant-initialised: nothing runs at startup, and lookups are binary
// searches (see common/url/unicode_data.h).
#ifndef ZENK_COMMON_URL_IDNA_TABLES_IDNA_TABLES_H_
#define ZENK_COMMON_URL_IDNA_TABLES_IDNA_TABLES_H_

#include <cstdint>
#include <span>

namespace zenk::url::idna_tables {

// What the IDNA mapping table does with a code point, for nontransitional
// processing with UseSTD3ASCIIRules off (deviations are valid).
enum class IdnaKind : std::uint8_t {
  kValid = 0,
  kIgnored = 1,
  kDisallowed = 2,
  kDelta = 3,      // maps to cp + (std::int32_t)data
  kAlternate = 4,  // an even offset from the range start maps to cp + 1, an odd one is valid
  kText = 5,       // maps to kIdnaMappingText[data >> 5], data & 31 code points long
};

// One range of the mapping table: it runs from `start_kind >> 3` up to the
// next range's start, with the kind `start_kind & 7`.
struct IdnaRange {
  std::uint32_t start_kind;
  std::uint32_t data;
};

// Bidi classes the bidi rule tells apart; all others are kOther.
enum class BidiClass : std::uint8_t {
  kL, kR, kAL, kAN, kEN, kES, kCS, kET, kON, kBN, kNSM, kOther,
};

enum class JoiningType : std::uint8_t { kU, kD, kL, kR, kT, kC };

// Properties byte of kCharProperties: bits 0..3 BidiClass, bits 4..6
// JoiningType, bit 7 set for General_Category Mark.
inline constexpr unsigned kJoiningShift = 4;
inline constexpr std::uint8_t kMarkBit = 0x80;

// Covers 0..U+10FFFF; the first range starts at 0.
extern const std::span<const IdnaRange> kIdnaMapping;
extern const std::span<const char32_t> kIdnaMappingText;

// Ranges as start << 8 | value, the first starting at 0: the combining class
// of every code point, and the properties byte (exact only for code points the
// mapping table calls valid; others may carry a neighbour's).
extern const std::span<const std::uint32_t> kCombiningClass;
extern const std::span<const std::uint32_t> kCharProperties;

// Canonical decompositions one level deep, Hangul syllables excluded:
// cp << 42 | first << 21 | second, sorted by cp; second is 0 for a singleton.
extern const std::span<const std::uint64_t> kDecompositions;

// Primary composites, Hangul excluded: first << 42 | second << 21 | composite,
// sorted (so by first, then second).
extern const std::span<const std::uint64_t> kCompositions;

}  // namespace zenk::url::idna_tables

#endif  // ZENK_COMMON_URL_IDNA_TABLES_IDNA_TABLES_H_
