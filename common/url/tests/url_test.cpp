// Cases the web-platform-tests files do not show: which error kind each
// failure gives, input bytes that are not UTF-8, and the ASCII fast path of
// domain to ASCII against the full UTS #46 processing.
#include "common/url/url.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/url/internal.h"
#include "common/url/tests/wpt_data.h"

namespace zenk::url {
namespace {

using testing::ExactCopy;

TEST(UrlError, DisplayTexts) {
  const struct {
    UrlError error;
    std::string_view text;
  } kTexts[] = {
      {UrlError::kEmptyHost, "empty host"},
      {UrlError::kInvalidIdn, "invalid international domain name"},
      {UrlError::kInvalidPort, "invalid port number"},
      {UrlError::kInvalidIpv4, "invalid IPv4 address"},
      {UrlError::kInvalidIpv6, "invalid IPv6 address"},
      {UrlError::kInvalidDomainCharacter, "invalid domain character"},
      {UrlError::kRelativeWithoutBase, "relative URL without a base"},
      {UrlError::kRelativeWithCannotBeABaseBase, "relative URL with a cannot-be-a-base base"},
  };
  for (const auto& t : kTexts) EXPECT_EQ(display_text(t.error), t.text);
}

TEST(UrlError, EachFailureGivesItsKind) {
  const struct {
    std::string_view input;
    std::string_view base;  // "" for none
    UrlError error;
  } kCases[] = {
      {"zenk", "", UrlError::kRelativeWithoutBase},
      {"//example.com/", "", UrlError::kRelativeWithoutBase},
      {"x", "about:blank", UrlError::kRelativeWithCannotBeABaseBase},
      {"http:///", "", UrlError::kEmptyHost},
      {"http://user@/x", "", UrlError::kEmptyHost},
      {"http://:80/", "", UrlError::kEmptyHost},
      {"http://a:65536/", "", UrlError::kInvalidPort},
      {"http://a:8o/", "", UrlError::kInvalidPort},
      {"http://1.2.3.256/", "", UrlError::kInvalidIpv4},
      {"http://4294967296/", "", UrlError::kInvalidIpv4},
      {"http://a.09/", "", UrlError::kInvalidIpv4},
      {"http://[::1/", "", UrlError::kInvalidIpv6},
      {"http://[1:2:3]/", "", UrlError::kInvalidIpv6},
      {"http://a b/", "", UrlError::kInvalidDomainCharacter},
      {"http://a%25b/", "", UrlError::kInvalidDomainCharacter},
      {"non-special://a<b/", "", UrlError::kInvalidDomainCharacter},
      {"http://\xEF\xBC\x85/", "", UrlError::kInvalidDomainCharacter},  // U+FF05 maps to "%"
      {"http://\xC2\xAD/", "", UrlError::kInvalidIdn},  // U+00AD alone maps to ""
      {"http://xn--a.\xC3\x9F/", "", UrlError::kInvalidIdn},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    std::optional<Url> base;
    if (!c.base.empty()) base = parse(c.base).value();
    const ExactCopy in(c.input);
    const auto url = parse(in.view(), base ? &*base : nullptr);
    ASSERT_FALSE(url) << url->href();
    EXPECT_EQ(url.error(), c.error);
  }
}

// What the native-messaging host hands on: the normalized form.
TEST(Url, NormalizesSchemeHostAndEmptyPath) {
  const auto url = parse("HTTPS://EXAMPLE.COM");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->href(), "https://example.com/");
  EXPECT_FALSE(url->has_opaque_path());
  EXPECT_TRUE(parse("mailto:someone@example.com")->has_opaque_path());
}

// Bytes that are not UTF-8 read as U+FFFD, the way a decoder would hand
// them over, and only after that are tabs and newlines dropped.
TEST(Url, IllFormedUtf8ReadsAsReplacementCharacter) {
  const struct {
    std::string_view input;
    std::string_view href;
  } kCases[] = {
      {"http://a/\xFF", "http://a/%EF%BF%BD"},
      {"http://a/?\xE2\x82", "http://a/?%EF%BF%BD"},            // truncated sequence: one U+FFFD
      {"http://a/#\xED\xA0\x80", "http://a/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"http://a/\xC3\t\xA9", "http://a/%EF%BF%BD%EF%BF%BD"},   // the tab splits the sequence
      {"http://a/\xC3\xA9", "http://a/%C3%A9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.href);
    const ExactCopy in(c.input);
    const auto url = parse(in.view());
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), c.href);
  }
  EXPECT_EQ(parse("http://\xFF/").error(), UrlError::kInvalidIdn);
  EXPECT_EQ(parse("http://%FF/").error(), UrlError::kInvalidIdn);
}

// An all-ASCII domain skips UTS #46; where UTS #46 accepts it, both agree.
TEST(ParseHost, AsciiFastPathMatchesUts46) {
  for (std::string_view domain : {"Example.COM", "a-b.c.", "xn--fa-hia.DE", "xn--zca.xn--zca",
                                  "-x.y-", "ab--c", "x..y", "_srv.example"}) {
    SCOPED_TRACE(domain);
    std::string full;
    ASSERT_TRUE(internal::append_idna_to_ascii(full, domain));
    EXPECT_EQ(parse_host(domain, false).value(), full);
  }
}

TEST(ParseHost, SerializesEachHostKind) {
  const struct {
    std::string_view input;
    bool is_opaque;
    std::string_view host;
  } kCases[] = {
      {"0x7f.1", false, "127.0.0.1"},
      {"4294967295", false, "255.255.255.255"},
      {"[0:0:0:0:0:0:0:1]", false, "[::1]"},
      {"[1:0:0:2:0:0:0:3]", false, "[1:0:0:2::3]"},
      {"[::ffff:192.168.0.1]", true, "[::ffff:c0a8:1]"},
      {"A%7Eb\xC3\xA9", true, "A%7Eb%C3%A9"},
      {"", true, ""},
      {"B\xC3\xBC" "cher.de", false, "xn--bcher-kva.de"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const ExactCopy in(c.input);
    EXPECT_EQ(parse_host(in.view(), c.is_opaque).value(), c.host);
  }
}

}  // namespace
}  // namespace zenk::url
