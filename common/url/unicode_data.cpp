// Binary searches over the generated ranges of common/url/idna_tables.
#include "common/url/unicode_data.h"

#include <algorithm>
#include <span>

namespace zenk::url::internal {
namespace {

namespace tables = idna_tables;
using tables::IdnaKind;

// One table range unpacked; how data is read depends on kind, and start is kept because kAlternate
// goes by the offset from it.
struct Mapping {
  IdnaKind kind;
  char32_t start;
  std::uint32_t data;
};

Mapping find_mapping(char32_t cp) noexcept {
  // The first range starts at 0, so upper_bound never returns begin().
  const auto it = std::upper_bound(
      tables::kIdnaMapping.begin(), tables::kIdnaMapping.end(), cp,
      [](char32_t c, const tables::IdnaRange& r) { return c < (r.start_kind >> 3); });
  // The last range starting at or below cp; start_kind holds the start above three bits of kind.
  const tables::IdnaRange& range = *(it - 1);
  return {static_cast<IdnaKind>(range.start_kind & 7), range.start_kind >> 3, range.data};
}

// The value of the range holding `cp` in a start << 8 | value table.
std::uint8_t range_value(std::span<const std::uint32_t> table, char32_t cp) noexcept {
  const auto it = std::upper_bound(table.begin(), table.end(), cp,
                                   [](char32_t c, std::uint32_t r) { return c < (r >> 8); });
  // Like find_mapping, this needs a range starting at or below cp, or it - 1 would point before
  // the table.
  return static_cast<std::uint8_t>(*(it - 1) & 0xFF);
}

}  // namespace

// Returns false only when cp may not appear, leaving out untouched; an ignored code point succeeds
// but appends nothing.
bool append_idna_mapping(std::u32string& out, char32_t cp) {
  const Mapping m = find_mapping(cp);
  switch (m.kind) {
    case IdnaKind::kValid:
      out.push_back(cp);
      return true;
    case IdnaKind::kIgnored:
      return true;
    case IdnaKind::kDisallowed:
      return false;
    case IdnaKind::kDelta:
      out.push_back(static_cast<char32_t>(cp + m.data));  // wraps for negative deltas
      return true;
    case IdnaKind::kAlternate:
      // Even offsets map to the next code point and odd ones stay: with start 0x100, 0x100 gives
      // 0x101 and 0x101 gives itself.
      out.push_back((cp - m.start) % 2 == 0 ? cp + 1 : cp);
      return true;
    case IdnaKind::kText:
      // data is offset << 5 | length, so 98 takes 2 code points from offset 3; a text holds at
      // most 31.
      out.append(tables::kIdnaMappingText.data() + (m.data >> 5), m.data & 31);
      return true;
  }
  return false;
}

// True when append_idna_mapping would append cp itself through kValid or kAlternate.
bool is_idna_valid(char32_t cp) noexcept {
  const Mapping m = find_mapping(cp);
  return m.kind == IdnaKind::kValid || (m.kind == IdnaKind::kAlternate && (cp - m.start) % 2 == 1);
}

std::uint8_t combining_class(char32_t cp) noexcept {
  // Code points below U+0300 all have class 0, so common text skips the search.
  return cp < 0x300 ? 0 : range_value(tables::kCombiningClass, cp);
}

CharProperties char_properties(char32_t cp) noexcept {
  const std::uint8_t p = range_value(tables::kCharProperties, cp);
  return {static_cast<BidiClass>(p & 0x0F),
          static_cast<JoiningType>((p >> tables::kJoiningShift) & 0x07),
          (p & tables::kMarkBit) != 0};
}

}  // namespace zenk::url::internal
