// Punycode (RFC 3492): the Bootstring parameters for IDNA, without case
// annotations. Labels only; the "xn--" prefix is the caller's business.
#ifndef ZENK_COMMON_URL_PUNYCODE_H_
#define ZENK_COMMON_URL_PUNYCODE_H_

#include <string>
#include <string_view>

namespace zenk::url::internal {

// Appends the Punycode form of `label` to `out`. False when a delta
// overflows 32 bits (only labels of thousands of code points far apart get
// there), with `out` then holding partial output. Both directions take
// n log n time in the label length.
[[nodiscard]] bool append_punycode_encoded(std::string& out, std::u32string_view label);

// Decodes `in`, replacing `out`. False on a non-ASCII basic code point, a
// character that is not a Punycode digit, a truncated number, a 32-bit
// overflow, or a decoded value that is a surrogate or above U+10FFFF.
[[nodiscard]] bool punycode_decode(std::u32string& out, std::string_view in);

}  // namespace zenk::url::internal

#endif  // ZENK_COMMON_URL_PUNYCODE_H_
