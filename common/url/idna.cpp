// UTS #46 ToASCII with the options of the URL standard's "domain to ASCII"
// when not strict: nontransitional processing, CheckBidi and CheckJoiners on;
// UseSTD3ASCIIRules, CheckHyphens, VerifyDnsLength and IgnoreInvalidPunycode
// off. Every error of UTS #46 fails the whole domain, so processing stops at
// the first one.
#include <string>
#include <string_view>
#include <vector>

#include "common/url/internal.h"
#include "common/url/punycode.h"
#include "common/url/unicode_data.h"

namespace zenk::url::internal {
namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr std::uint8_t kViramaClass = 9;

// Decodes well-formed UTF-8.
std::u32string decode_utf8(std::string_view in) {
  std::u32string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const auto lead = static_cast<unsigned char>(in[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

bool is_ascii(std::u32string_view s) noexcept {
  for (char32_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::u32string_view label) noexcept {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// RFC 5892 appendix A: a ZWNJ follows a virama or sits between a joining
// (L or D) and a right-joining (R or D) code point, transparent ones aside; a
// ZWJ follows a virama.
bool joiners_allowed(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != kZeroWidthNonJoiner && label[i] != kZeroWidthJoiner) continue;
    if (i > 0 && combining_class(label[i - 1]) == kViramaClass) continue;
    if (label[i] == kZeroWidthJoiner) return false;
    std::size_t before = i;
    while (before > 0 && char_properties(label[before - 1]).joining == JoiningType::kT) --before;
    if (before == 0) return false;
    const JoiningType left = char_properties(label[before - 1]).joining;
    if (left != JoiningType::kL && left != JoiningType::kD) return false;
    std::size_t after = i + 1;
    while (after < label.size() && char_properties(label[after]).joining == JoiningType::kT) {
      ++after;
    }
    if (after == label.size()) return false;
    const JoiningType right = char_properties(label[after]).joining;
    if (right != JoiningType::kR && right != JoiningType::kD) return false;
  }
  return true;
}

// The validity criteria of UTS #46 section 4.1 for nontransitional
// processing, except the bidi rule, which needs the whole domain.
bool is_valid_label(std::u32string_view label) {
  if (label.empty()) return true;
  if (starts_with_ace_prefix(label)) return false;
  // No label holds U+002E: the domain is split at it, and Punycode keeps it in
  // the basic part, where it splits the "xn--" label already.
  for (char32_t c : label) {
    if (!is_idna_valid(c)) return false;
  }
  if (char_properties(label[0]).is_mark) return false;
  if (!is_nfc(label)) return false;
  return joiners_allowed(label);
}

bool is_rtl_class(BidiClass c) noexcept {
  return c == BidiClass::kR || c == BidiClass::kAL || c == BidiClass::kAN;
}

// The six conditions of RFC 5893 section 2, for a label of a domain that has
// right-to-left characters.
bool satisfies_bidi_rule(std::u32string_view label) {
  if (label.empty()) return true;
  const BidiClass first = char_properties(label[0]).bidi;
  if (first != BidiClass::kL && first != BidiClass::kR && first != BidiClass::kAL) return false;
  const bool rtl = first != BidiClass::kL;
  bool has_en = false, has_an = false;
  BidiClass last = first;  // the last class other than NSM
  for (char32_t c : label) {
    const BidiClass b = char_properties(c).bidi;
    switch (b) {
      case BidiClass::kEN:
        has_en = true;
        break;
      case BidiClass::kAN:
        if (!rtl) return false;
        has_an = true;
        break;
      case BidiClass::kR:
      case BidiClass::kAL:
        if (!rtl) return false;
        break;
      case BidiClass::kL:
        if (rtl) return false;
        break;
      case BidiClass::kES:
      case BidiClass::kCS:
      case BidiClass::kET:
      case BidiClass::kON:
      case BidiClass::kBN:
      case BidiClass::kNSM:
        break;
      case BidiClass::kOther:
        return false;
    }
    if (b != BidiClass::kNSM) last = b;
  }
  if (rtl) {
    if (has_en && has_an) return false;
    return last == BidiClass::kR || last == BidiClass::kAL || last == BidiClass::kEN ||
           last == BidiClass::kAN;
  }
  return last == BidiClass::kL || last == BidiClass::kEN;
}

}  // namespace

std::expected<void, UrlError> append_idna_to_ascii(std::string& out, std::string_view utf8) {
  const auto failure = std::unexpected(UrlError::kInvalidIdn);

  // Map, then normalise.
  std::u32string mapped;
  mapped.reserve(utf8.size());
  for (char32_t cp : decode_utf8(utf8)) {
    if (!append_idna_mapping(mapped, cp)) return failure;
  }
  const std::u32string normalized = to_nfc(mapped);

  // Break into labels, decode the "xn--" ones and check each.
  std::vector<std::u32string> labels;
  bool is_bidi_domain = false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = normalized.find(U'.', start);
    const std::size_t length = dot == std::u32string::npos ? dot : dot - start;
    const std::u32string_view piece = std::u32string_view(normalized).substr(start, length);
    std::u32string& label = labels.emplace_back();
    if (starts_with_ace_prefix(piece)) {
      if (!is_ascii(piece)) return failure;
      std::string ascii;
      for (char32_t c : piece.substr(4)) ascii.push_back(static_cast<char>(c));
      if (!punycode_decode(label, ascii) || label.empty() || is_ascii(label)) return failure;
    } else {
      label = piece;
    }
    if (!is_valid_label(label)) return failure;
    for (char32_t c : label) {
      if (is_rtl_class(char_properties(c).bidi)) is_bidi_domain = true;
    }
    if (dot == std::u32string::npos) break;
    start = dot + 1;
  }
  if (is_bidi_domain) {
    for (const std::u32string& label : labels) {
      if (!satisfies_bidi_rule(label)) return failure;
    }
  }

  // Convert: labels with non-ASCII code points become "xn--" and Punycode.
  const std::size_t out_start = out.size();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.push_back('.');
    if (is_ascii(labels[i])) {
      for (char32_t c : labels[i]) out.push_back(static_cast<char>(c));
    } else {
      out += "xn--";
      if (!append_punycode_encoded(out, labels[i])) {
        out.resize(out_start);
        return failure;
      }
    }
  }
  return {};
}

}  // namespace zenk::url::internal
