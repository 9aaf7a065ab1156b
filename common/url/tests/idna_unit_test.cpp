// Unit tests where the WPT files show a fault poorly: Punycode on RFC 3492's
// samples and at its 32-bit limit, NFC on sequences that need reordering,
// Hangul arithmetic at its range boundaries or blocked composition, and the
// UTS #46 checks that no WPT case reaches (labels that Punycode decodes into
// something invalid, the ZWNJ context rule, and parts of the bidi rule).
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/url/internal.h"
#include "common/url/punycode.h"
#include "common/url/unicode_data.h"

namespace zenk::url::internal {
namespace {

struct PunycodeSample {
  std::string_view name;
  std::u32string_view unicode;
  std::string_view punycode;
};

// RFC 3492 section 7.1. Sample (I)'s encoding carries a case annotation in
// the RFC ("...gefbaDotc..."); the encoder writes no annotations, so it is
// lowercase here.
constexpr PunycodeSample kRfc3492Samples[] = {
    {"(A) Arabic (Egyptian)",
     U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
     U"\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"(B) Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"(C) Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"(D) Czech",
     U"\u0050\u0072\u006F\u010D\u0070\u0072\u006F\u0073\u0074\u011B\u006E\u0065\u006D\u006C"
     U"\u0075\u0076\u00ED\u010D\u0065\u0073\u006B\u0079",
     "Proprostnemluvesky-uyb24dma41a"},
    {"(E) Hebrew",
     U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1"
     U"\u05E8\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"(F) Hindi (Devanagari)",
     U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F"
     U"\u094B\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939"
     U"\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"(G) Japanese (kanji and hiragana)",
     U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C"
     U"\u306A\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"(H) Korean (Hangul syllables)",
     U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774"
     U"\uD574\uD55C\uB2E4\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"(I) Russian (Cyrillic)",
     U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433"
     U"\u043E\u0432\u043E\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbadotcwatmq2g4l"},
    {"(J) Spanish",
     U"\u0050\u006F\u0072\u0071\u0075\u00E9\u006E\u006F\u0070\u0075\u0065\u0064\u0065\u006E"
     U"\u0073\u0069\u006D\u0070\u006C\u0065\u006D\u0065\u006E\u0074\u0065\u0068\u0061\u0062"
     U"\u006C\u0061\u0072\u0065\u006E\u0045\u0073\u0070\u0061\u00F1\u006F\u006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"(K) Vietnamese",
     U"\u0054\u1EA1\u0069\u0073\u0061\u006F\u0068\u1ECD\u006B\u0068\u00F4\u006E\u0067\u0074"
     U"\u0068\u1EC3\u0063\u0068\u1EC9\u006E\u00F3\u0069\u0074\u0069\u1EBF\u006E\u0067\u0056"
     U"\u0069\u1EC7\u0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"(L) 3<nen>B<gumi><kinpachi><sensei>", U"\u0033\u5E74\u0042\u7D44\u91D1\u516B\u5148\u751F",
     "3B-ww4c5e180e575a65lsy2b"},
    {"(M) <amuro><namie>-with-SUPER-MONKEYS",
     U"\u5B89\u5BA4\u5948\u7F8E\u6075\u002D\u0077\u0069\u0074\u0068\u002D\u0053\u0055\u0050"
     U"\u0045\u0052\u002D\u004D\u004F\u004E\u004B\u0045\u0059\u0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"(N) Hello-Another-Way-<sorezore><no><basho>",
     U"\u0048\u0065\u006C\u006C\u006F\u002D\u0041\u006E\u006F\u0074\u0068\u0065\u0072\u002D"
     U"\u0057\u0061\u0079\u002D\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"(O) <hitotsu><yane><no><shita>2", U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B\u0032",
     "2-u9tlzr9756bt3uc0v"},
    {"(P) Maji<de>Koi<suru>5<byou><mae>",
     U"\u004D\u0061\u006A\u0069\u3067\u004B\u006F\u0069\u3059\u308B\u0035\u79D2\u524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"(Q) <pafii>de<runba>", U"\u30D1\u30D5\u30A3\u30FC\u0064\u0065\u30EB\u30F3\u30D0",
     "de-jg4avhby1noc0d"},
    {"(R) <sono><supiido><de>", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067",
     "d9juau41awczczp"},
    {"(S) -> $1.00 <-",
     U"\u002D\u003E\u0020\u0024\u0031\u002E\u0030\u0030\u0020\u003C\u002D",
     "-> $1.00 <--"},
};

TEST(Punycode, Rfc3492SamplesEncodeAndDecode) {
  for (const auto& sample : kRfc3492Samples) {
    std::string encoded;
    ASSERT_TRUE(append_punycode_encoded(encoded, sample.unicode)) << sample.name;
    EXPECT_EQ(encoded, sample.punycode) << sample.name;
    std::u32string decoded;
    ASSERT_TRUE(punycode_decode(decoded, sample.punycode)) << sample.name;
    EXPECT_TRUE(decoded == sample.unicode) << sample.name;
  }
}

TEST(Punycode, DecodeAcceptsUppercaseDigits) {
  std::u32string decoded;
  ASSERT_TRUE(punycode_decode(decoded, "IHQWCRB4CV8A8DQG056PQJYE"));
  EXPECT_TRUE(decoded == U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587");
}

TEST(Punycode, DecodeRejectsMalformedInput) {
  constexpr std::string_view kBad[] = {
      "-abc",                   // a leading delimiter is no separator but a bad digit
      "abc-d!e",                // '!' is no digit
      "abc-99",                 // '9' is above every threshold: the number never ends
      "zzzzzzzzzzzzzzzzzzzzb",  // the running index overflows 32 bits
  };
  std::u32string out;
  for (std::string_view in : kBad) EXPECT_FALSE(punycode_decode(out, in)) << in;
  ASSERT_TRUE(punycode_decode(out, "abc-"));  // a basic part alone decodes
  EXPECT_TRUE(out == U"abc");
}

TEST(Punycode, DecodeRejectsValuesThatAreNoScalarValues) {
  for (const char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string encoded;
    ASSERT_TRUE(append_punycode_encoded(encoded, std::u32string(1, bad)));
    std::u32string out;
    EXPECT_FALSE(punycode_decode(out, encoded)) << encoded;
  }
  std::string encoded;
  ASSERT_TRUE(append_punycode_encoded(encoded, U"\U0010FFFF\uD7FF\uE000"));
  std::u32string out;
  ASSERT_TRUE(punycode_decode(out, encoded));
  EXPECT_TRUE(out == U"\U0010FFFF\uD7FF\uE000");
}

// A delta above 32 bits is an error, never a shorter or wrapped label. With
// B basic code points before one U+10007F the only delta is
// (0x10007F - 0x80) * (B + 1) + B: 2^32 - 1 for B = 4095, and one more basic
// code point takes it past. The decoder reads the largest delta back.
TEST(Punycode, DeltaOverflowIsAnError) {
  const auto label = [](std::size_t basic) {
    return std::u32string(basic, U'a') + U"\U0010007F";
  };
  std::string encoded;
  ASSERT_TRUE(append_punycode_encoded(encoded, label(4095)));
  std::u32string decoded;
  ASSERT_TRUE(punycode_decode(decoded, encoded));
  EXPECT_TRUE(decoded == label(4095));

  std::string overflowing = "kept";
  EXPECT_FALSE(append_punycode_encoded(overflowing, label(4096)));

  // Through host processing, with a code point a label may hold (U+3134A):
  // (0x3134A - 0x80) * 30001 is above 2^32. A failure, with nothing written.
  for (const std::size_t basic : {std::size_t{100}, std::size_t{30000}}) {
    const std::string host = std::string(basic, 'a') + "\xF0\xB1\x8D\x8A";
    std::string out = "kept";
    const bool done = append_idna_to_ascii(out, host).has_value();
    EXPECT_EQ(done, basic == 100) << basic;
    if (!done) {
      EXPECT_EQ(out, "kept");
    }
  }
}

struct NfcCase {
  std::string_view name;
  std::u32string_view in;
  std::u32string_view nfc;
};

constexpr NfcCase kNfcCases[] = {
    {"composes a base and its mark", U"e\u0301", U"\u00E9"},
    {"reorders marks by class, then composes the first it can",
     U"a\u0301\u0323", U"\u1EA1\u0301"},  // dot below (220) sorts before acute (230)
    {"equal classes keep their order", U"a\u0301\u0300", U"\u00E1\u0300"},
    {"a mark of the same class blocks", U"a\u0300\u0301", U"\u00E0\u0301"},
    {"decomposes and recomposes a precomposed letter with an extra mark",
     U"\u1E0B\u0323", U"\u1E0D\u0307"},
    {"singleton decompositions never recompose", U"\u212B", U"\u00C5"},
    {"composition exclusions stay decomposed", U"\u0958", U"\u0915\u093C"},
    {"Hangul L V T compose arithmetically", U"\u1100\u1161\u11A8", U"\uAC01"},
    {"Hangul LV syllable plus T", U"\uAC00\u11A8", U"\uAC01"},
    {"Hangul LVT syllable takes no further T", U"\uAC01\u11A8", U"\uAC01\u11A8"},
    {"two starters compose (Oriya AI length mark)", U"\u0B47\u0B3E", U"\u0B4B"},
    {"a starter between blocks", U"a\u0062\u0301", U"ab\u0301"},
    {"leading non-starter stays", U"\u0301a", U"\u0301a"},
    {"supplementary composition (Kaithi)", U"\U00011099\U000110BA", U"\U0001109A"},
    {"not-equal sign from its decomposition", U"=\u0338", U"\u2260"},
    {"a mark of the same class that composes with nothing blocks",
     U"a\u0305\u0301", U"a\u0305\u0301"},
};

// Hangul composition at the first and last code point of each of its ranges
// (L 1100..1112, V 1161..1175, T 11A8..11C2, syllables AC00..D7A3) and just
// outside them.
constexpr NfcCase kHangulBoundaries[] = {
    {"first L, first V", U"\u1100\u1161", U"\uAC00"},
    {"last L, last V", U"\u1112\u1175", U"\uD788"},
    {"last L, last V, last T: the last syllable", U"\u1112\u1175\u11C2", U"\uD7A3"},
    {"first T", U"\uAC00\u11A8", U"\uAC01"},
    {"last T", U"\uAC00\u11C2", U"\uAC1B"},
    {"last LV syllable and a T", U"\uD788\u11A8", U"\uD789"},
    {"the T base is no T", U"\uAC00\u11A7", U"\uAC00\u11A7"},
    {"one past the last T", U"\uAC00\u11C3", U"\uAC00\u11C3"},
    {"one past the last L", U"\u1113\u1161", U"\u1113\u1161"},
    {"one before the first V", U"\u1100\u1160", U"\u1100\u1160"},
    {"one past the last V", U"\u1100\u1176", U"\u1100\u1176"},
    {"an LVT syllable takes no T", U"\uD7A3\u11A8", U"\uD7A3\u11A8"},
    // U+ABFC - U+AC00 wraps to a multiple of 28 in 32 bits.
    {"below the first syllable", U"\uABFC\u11A8", U"\uABFC\u11A8"},
    {"one past the last syllable", U"\uD7A4\u11A8", U"\uD7A4\u11A8"},
    {"the last syllable decomposes and recomposes", U"\uD7A3", U"\uD7A3"},
};

TEST(Nfc, HangulRangeBoundaries) {
  for (const auto& c : kHangulBoundaries) EXPECT_TRUE(to_nfc(c.in) == c.nfc) << c.name;
}

TEST(Nfc, TrickySequences) {
  for (const auto& c : kNfcCases) {
    EXPECT_TRUE(to_nfc(c.in) == c.nfc) << c.name;
    EXPECT_TRUE(is_nfc(c.nfc)) << c.name;
  }
  EXPECT_FALSE(is_nfc(U"e\u0301"));
  EXPECT_TRUE(to_nfc(U"").empty());
}

// UTS #46 ToASCII of `domain` (UTF-8), or "FAIL".
std::string to_ascii(std::string_view domain) {
  std::string out;
  return append_idna_to_ascii(out, domain) ? out : "FAIL";
}

// "xn--" and the Punycode of `label`, then a label with a non-ASCII code
// point (an all-ASCII domain never reaches UTS #46 processing).
std::string ace_label_then_e_acute(std::u32string_view label) {
  std::string domain = "xn--";
  EXPECT_TRUE(append_punycode_encoded(domain, label));
  return domain + ".\xC3\xA9";
}

TEST(Uts46, DecodedLabelsMeetTheValidityCriteria) {
  const struct {
    std::string_view name;
    std::u32string_view label;
    bool valid;
  } kCases[] = {
      {"valid", U"\u00FC", true},
      {"begins with xn-- once decoded", U"xn--\u00FC", false},
      {"a hyphen pair elsewhere is fine", U"xm--\u00FC", true},
      {"not NFC", U"u\u0308", false},
      {"only ASCII", U"abc", false},
      {"a mapped code point", U"\u00C0", false},
      {"a disallowed code point", U"\u00FC\uFFFD", false},
      {"a leading mark", U"\u0308u", false},
      {"a ZWJ without a virama", U"\u00FC\u200D", false},
  };
  for (const auto& c : kCases) {
    const std::string domain = ace_label_then_e_acute(c.label);
    const std::string got = to_ascii(domain);
    if (c.valid) {
      EXPECT_EQ(got, domain.substr(0, domain.find('.')) + ".xn--9ca") << c.name;
    } else {
      EXPECT_EQ(got, "FAIL") << c.name;
    }
  }
  EXPECT_EQ(to_ascii("xn--.\xC3\xA9"), "FAIL");  // decodes to the empty label
}

// The ZWNJ context rule: after a virama, or between a left- or dual-joining
// and a right- or dual-joining code point with only transparent ones between.
// Phags-pa letters (bidi L, U+A840 dual-joining, U+A872 left-joining) and
// Arabic ones (bidi AL) keep the bidi rule out of the answer.
TEST(Uts46, ZeroWidthNonJoinerContext) {
  const struct {
    std::string_view name;
    std::string_view domain;
    bool valid;
  } kCases[] = {
      {"after a virama", "\u0915\u094D\u200C\u0937", true},
      {"between two dual-joining letters", "\u0628\u200C\u0628", true},
      {"left-joining, then dual-joining", "\uA872\u200C\uA840", true},
      {"transparent marks on both sides", "\u0628\u064E\u200C\u064E\u0628", true},
      {"transparent marks on both sides, left-joining first",
       "\uA872\u0300\u200C\u0300\uA840", true},
      {"at the start of a label", "\u200C\uA840", false},
      {"at the end of a label", "\uA840\u200C", false},
      {"a non-joining letter behind transparent marks", "a\u0300\u200C\uA840", false},
      {"between non-joining letters", "a\u200Cb", false},
      {"after a right-joining letter", "\u0627\u200C\u0628", false},
      {"before a left-joining letter", "\uA840\u200C\uA872", false},
      {"before a non-joining letter", "\u0628\u200C\u0621", false},
      {"in the second label", "\u0628.a\u200Cb", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(to_ascii(c.domain) != "FAIL", c.valid) << c.name;
  // The same rule holds for a label that reaches it through Punycode.
  EXPECT_EQ(to_ascii(ace_label_then_e_acute(U"a\u200Cb")), "FAIL");
  EXPECT_NE(to_ascii(ace_label_then_e_acute(U"\u0628\u200C\u0628")), "FAIL");
}

TEST(Uts46, BidiRule) {
  const struct {
    std::string_view name;
    std::string_view domain;
    bool valid;
  } kCases[] = {
      {"RTL label ending in EN", "\u05D01", true},
      {"RTL label ending in AN", "\u05D0\u0661", true},
      {"RTL label with EN and AN", "\u05D01\u0661", false},
      {"LTR label of a bidi domain", "ab.\u05D0", true},
      {"LTR label ending in EN", "a1.\u05D0", true},
      {"AN in an LTR label", "a\u0661b.\u05D0", false},
      {"an AN alone makes the domain bidi", "\u0661.\u00E9", false},
      {"EN does not", "1.\u00E9", true},
      {"space (WS) in a bidi domain", "a b.\u05D0", false},
      {"space in another domain", "a b.\u00E9", true},
      {"empty labels skip the rule", "\u05D0..", true},
  };
  for (const auto& c : kCases) EXPECT_EQ(to_ascii(c.domain) != "FAIL", c.valid) << c.name;
  EXPECT_EQ(to_ascii("a1.\u05D0"), "a1.xn--4db");
}

}  // namespace
}  // namespace zenk::url::internal
