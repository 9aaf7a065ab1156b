// URL parsing by the WHATWG URL standard's basic URL parser, with an optional
// base URL, and the URL API's getters on the result.
//
// Input is UTF-8. Byte sequences that are not UTF-8 are read as U+FFFD, the
// way a UTF-8 decoder would hand them to a string-based parser.
#ifndef ZENK_COMMON_URL_URL_H_
#define ZENK_COMMON_URL_URL_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zenk::url {

// Why a text is not a URL. Every failure of the standard's parser maps to the
// closest of these kinds.
enum class UrlError : std::uint8_t {
  kEmptyHost,                       // a special URL without a host, "user@" without a host
  kInvalidIdn,                      // domain to ASCII (UTS #46) failed or gave ""
  kInvalidPort,                     // a port with non-digits or above 65535
  kInvalidIpv4,                     // a host ending in a number that is no IPv4 address
  kInvalidIpv6,                     // "[...]" that is no IPv6 address
  kInvalidDomainCharacter,          // a forbidden host or domain code point
  kRelativeWithoutBase,             // no scheme and no base URL
  kRelativeWithCannotBeABaseBase,   // no scheme and a base with an opaque path
};

// display_text returns the fixed text of `error`, e.g. "invalid port number".
[[nodiscard]] std::string_view display_text(UrlError error) noexcept;

// Url is a parsed URL record. It is only made by parse(); every getter returns
// the value of the URL API attribute of the same name.
class Url {
 public:
  // The serialization, e.g. "https://example.com/".
  [[nodiscard]] std::string href() const;
  // "null" for an opaque origin, else "scheme://host[:port]".
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] std::string protocol() const;  // scheme and ":"
  [[nodiscard]] std::string username() const { return username_; }
  [[nodiscard]] std::string password() const { return password_; }
  [[nodiscard]] std::string host() const;      // hostname and ":port" when a port is set
  [[nodiscard]] std::string hostname() const { return host_; }
  [[nodiscard]] std::string port() const;      // "" when null (the scheme's default)
  [[nodiscard]] std::string pathname() const { return path_; }
  [[nodiscard]] std::string search() const;    // "" or "?" and the query
  [[nodiscard]] std::string hash() const;      // "" or "#" and the fragment

  // The scheme in lower case, without ":". Valid while this Url lives.
  [[nodiscard]] std::string_view scheme() const noexcept { return scheme_; }
  [[nodiscard]] bool has_opaque_path() const noexcept { return opaque_path_; }

 private:
  friend class UrlBuilder;
  Url() = default;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::string host_;   // serialized host; meaningful only when has_host_
  // A non-opaque path holds its segments each preceded by "/" ("" for an
  // empty list); an opaque path holds its text.
  std::string path_;
  std::string query_;
  std::string fragment_;
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;
};

// parse runs the basic URL parser on `input` against `base` (none when null).
// Leading and trailing C0 controls and spaces and every tab and newline are
// ignored, as the standard says.
[[nodiscard]] std::expected<Url, UrlError> parse(std::string_view input,
                                                 const Url* base = nullptr);

// parse_host runs the standard's host parser on `input` (percent-encoded, as
// it appears in a URL) and returns the serialized host: a lower-case ASCII
// domain, a dotted IPv4 address, "[...]" for IPv6, or the opaque host when
// `is_opaque` (the host of a non-special URL).
[[nodiscard]] std::expected<std::string, UrlError> parse_host(std::string_view input,
                                                              bool is_opaque);

}  // namespace zenk::url

#endif  // ZENK_COMMON_URL_URL_H_
