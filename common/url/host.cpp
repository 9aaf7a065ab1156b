// The host parser: IPv6 in brackets, opaque hosts of non-special URLs, and
// domains through "domain to ASCII", which may turn out to be IPv4 addresses.
#include <string>
#include <string_view>

#include "common/codec/ascii_case.h"
#include "common/codec/utf8.h"
#include "common/url/internal.h"
#include "common/url/url.h"

namespace zenk::url {
namespace internal {
namespace {

bool is_ascii(std::string_view s) noexcept {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Percent-decodes `in`: "%" and two hex digits become that byte, any other
// "%" stays as it is.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '%' && i + 2 < in.size() && is_ascii_hex_digit(static_cast<unsigned char>(in[i + 1])) &&
        is_ascii_hex_digit(static_cast<unsigned char>(in[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(in[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(in[i + 2]))));
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool has_forbidden_domain_code_point(std::string_view s) noexcept {
  for (unsigned char c : s) {
    if (kForbiddenDomainSet.contains(c)) return true;
  }
  return false;
}

// Domain to ASCII, not strict. An all-ASCII domain is only lowercased: the
// standard keeps it even where UTS #46 would reject it (bad Punycode in an
// "xn--" label, for one), and where UTS #46 accepts it its answer is the same
// lowercased text. So UTS #46 processing only sees domains with non-ASCII code
// points.
std::expected<void, UrlError> append_domain_to_ascii(std::string& out, std::string_view domain) {
  const std::size_t start = out.size();
  if (is_ascii(domain)) {
    for (char c : domain) out.push_back(codec::ascii_lower(c));
  } else {
    // Ill-formed UTF-8 decodes to U+FFFD, which UTS #46 disallows.
    if (!codec::is_valid_utf8(domain)) return std::unexpected(UrlError::kInvalidIdn);
    if (auto done = append_idna_to_ascii(out, domain); !done) return done;
    if (out.size() == start) return std::unexpected(UrlError::kInvalidIdn);
  }
  if (has_forbidden_domain_code_point(std::string_view(out).substr(start))) {
    return std::unexpected(UrlError::kInvalidDomainCharacter);
  }
  return {};
}

}  // namespace

std::expected<void, UrlError> append_host(std::string& out, std::string_view input,
                                          bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(UrlError::kInvalidIpv6);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    out.push_back('[');
    append_ipv6(out, *address);
    out.push_back(']');
    return {};
  }
  if (is_opaque) {
    for (unsigned char c : input) {
      if (kForbiddenHostSet.contains(c)) return std::unexpected(UrlError::kInvalidDomainCharacter);
    }
    append_encoded(out, input, kC0ControlSet);
    return {};
  }
  if (input.empty()) return std::unexpected(UrlError::kEmptyHost);

  const std::size_t start = out.size();
  std::expected<void, UrlError> done;
  if (input.find('%') == std::string_view::npos) {
    done = append_domain_to_ascii(out, input);
  } else {
    done = append_domain_to_ascii(out, percent_decode(input));
  }
  if (!done) return done;

  const std::string_view ascii = std::string_view(out).substr(start);
  if (ends_in_a_number(ascii)) {
    const auto address = parse_ipv4(ascii);
    if (!address) return std::unexpected(address.error());
    out.resize(start);
    append_ipv4(out, *address);
  }
  return {};
}

}  // namespace internal

std::expected<std::string, UrlError> parse_host(std::string_view input, bool is_opaque) {
  std::string out;
  if (auto done = internal::append_host(out, input, is_opaque); !done) {
    return std::unexpected(done.error());
  }
  return out;
}

}  // namespace zenk::url
