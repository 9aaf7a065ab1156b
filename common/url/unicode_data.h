// Unicode lookups and NFC for the UTS #46 step, over the generated tables in
// common/url/idna_tables. Strings are UTF-32 (std::u32string) of scalar values.
#ifndef ZENK_COMMON_URL_UNICODE_DATA_H_
#define ZENK_COMMON_URL_UNICODE_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/url/idna_tables/idna_tables.h"

namespace zenk::url::internal {

using idna_tables::BidiClass;
using idna_tables::JoiningType;

// Appends what the IDNA mapping table turns `cp` into (nothing when it is
// ignored; itself when valid or a deviation). False when `cp` is disallowed,
// with `out` unchanged.
[[nodiscard]] bool append_idna_mapping(std::u32string& out, char32_t cp);

// True when the mapping table lets `cp` stay in a label as it is: valid, or a
// deviation (nontransitional processing).
[[nodiscard]] bool is_idna_valid(char32_t cp) noexcept;

[[nodiscard]] std::uint8_t combining_class(char32_t cp) noexcept;

// The bidi class, joining type and mark flag of `cp`; exact only where
// is_idna_valid(cp), which the label checks establish first.
struct CharProperties {
  BidiClass bidi;
  JoiningType joining;
  bool is_mark;  // General_Category Mn, Mc or Me
};
[[nodiscard]] CharProperties char_properties(char32_t cp) noexcept;

// `in` in Normalization Form C.
[[nodiscard]] std::u32string to_nfc(std::u32string_view in);
[[nodiscard]] bool is_nfc(std::u32string_view in);

}  // namespace zenk::url::internal

#endif  // ZENK_COMMON_URL_UNICODE_DATA_H_
