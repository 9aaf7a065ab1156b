// Pieces shared by the URL parser's files: code point classes, the
// percent-encode sets, the host parsers and UTF-8 checks.
#ifndef ZENK_COMMON_URL_INTERNAL_H_
#define ZENK_COMMON_URL_INTERNAL_H_

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "common/url/url.h"

namespace zenk::url::internal {

constexpr bool is_ascii_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(unsigned char c) noexcept {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
constexpr bool is_ascii_hex_digit(unsigned char c) noexcept {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
constexpr int hex_value(unsigned char c) noexcept {
  return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The default port of a special scheme, -1 for "file" (special, no port)
// and -2 for a scheme that is not special.
constexpr int kNoDefaultPort = -1;
constexpr int kNotSpecial = -2;
constexpr int special_scheme_port(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  if (scheme == "file") return kNoDefaultPort;
  return kNotSpecial;
}
constexpr bool is_special_scheme(std::string_view scheme) noexcept {
  return special_scheme_port(scheme) != kNotSpecial;
}

// A set of bytes, one bit each.
class ByteSet {
 public:
  constexpr ByteSet() = default;
  constexpr bool contains(unsigned char c) const noexcept {
    return (bits_[c >> 6] >> (c & 63)) & 1;
  }
  constexpr ByteSet with(std::string_view chars) const noexcept {
    ByteSet out = *this;
    for (unsigned char c : chars) out.bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    return out;
  }
  constexpr ByteSet with_range(unsigned char lo, unsigned char hi) const noexcept {
    ByteSet out = *this;
    for (unsigned c = lo; c <= hi; ++c) out.bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    return out;
  }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// The percent-encode sets. Every byte of a multi-byte UTF-8 sequence is
// >= 0x80 and so in each set: encoding byte by byte equals encoding the code
// point's UTF-8 bytes.
inline constexpr ByteSet kC0ControlSet = ByteSet{}.with_range(0x00, 0x1F).with_range(0x7F, 0xFF);
inline constexpr ByteSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr ByteSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr ByteSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr ByteSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr ByteSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr ByteSet kComponentSet = kUserinfoSet.with("$%&+,");

// Code points a host may not contain; a domain additionally excludes the C0
// controls, "%" and DEL.
inline constexpr ByteSet kForbiddenHostSet = ByteSet{}.with(std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17));
inline constexpr ByteSet kForbiddenDomainSet =
    kForbiddenHostSet.with_range(0x00, 0x1F).with("%\x7F");

// Appends `c` to `out`, as "%XX" when `set` holds it.
inline void append_encoded(std::string& out, unsigned char c, const ByteSet& set) {
  if (!set.contains(c)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  const char triple[3] = {'%', kHex[c >> 4], kHex[c & 15]};
  out.append(triple, 3);
}

inline void append_encoded(std::string& out, std::string_view in, const ByteSet& set) {
  for (unsigned char c : in) append_encoded(out, c, set);
}

// `in` with each ill-formed UTF-8 sequence replaced by U+FFFD, as the
// Encoding standard's UTF-8 decoder does (maximal subparts).
[[nodiscard]] std::string replace_invalid_utf8(std::string_view in);

// Appends the serialized host of `input` to `out`; `out` may hold partial
// output on failure.
[[nodiscard]] std::expected<void, UrlError> append_host(std::string& out, std::string_view input,
                                                        bool is_opaque);

// The IPv4 parser for an ASCII domain that ends in a number.
[[nodiscard]] std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input);
void append_ipv4(std::string& out, std::uint32_t address);

// True when the last label of `domain` (ignoring one trailing dot) is an IPv4
// number, which makes the domain an IPv4 address or a failure.
[[nodiscard]] bool ends_in_a_number(std::string_view domain) noexcept;

// The IPv6 parser for the text between "[" and "]".
using Ipv6Address = std::array<std::uint16_t, 8>;
[[nodiscard]] std::expected<Ipv6Address, UrlError> parse_ipv6(std::string_view input);
void append_ipv6(std::string& out, const Ipv6Address& address);  // without brackets

// UTS #46 ToASCII with the URL standard's options, for a domain with a
// non-ASCII code point (`utf8` is valid UTF-8). Appends the ASCII result.
[[nodiscard]] std::expected<void, UrlError> append_idna_to_ascii(std::string& out,
                                                                 std::string_view utf8);

}  // namespace zenk::url::internal

#endif  // ZENK_COMMON_URL_INTERNAL_H_
