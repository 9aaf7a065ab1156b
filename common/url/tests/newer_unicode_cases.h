// The domain-to-ASCII cases whose expected results rest on Unicode data newer
// than some ICU releases hold. Each group names the Unicode change behind it;
// a case is excused only while ICU's Unicode version is older than that.
//
// Inputs are UTF-8; \uXXXX and \UXXXXXXXX escapes take exactly 4 and 8 hex
// digits, so "\u30025" is U+3002 followed by "5".
#ifndef ZENK_COMMON_URL_TESTS_NEWER_UNICODE_CASES_H_
#define ZENK_COMMON_URL_TESTS_NEWER_UNICODE_CASES_H_

#include <string_view>

namespace zenk::url::testing {

struct UnicodeVersion {
  int major;
  int minor;
};
inline constexpr UnicodeVersion k15_1{15, 1};
inline constexpr UnicodeVersion k16_0{16, 0};
inline constexpr UnicodeVersion k17_0{17, 0};

struct NewerUnicodeCase {
  std::string_view input;
  UnicodeVersion needs;  // the first Unicode version whose data gives the expected result
};

inline constexpr NewerUnicodeCase kToAsciiNewerUnicode[] = {
    // Unicode 15.1: U+1E9E LATIN CAPITAL LETTER SHARP S maps to U+00DF, no longer to "ss".
    {"\u1E9E.com", k15_1},
    {"\u1E9E.foo.com", k15_1},
    // Unicode 16.0: UTS #46 shrank its IDNA2003 exclusion set, so capitals that were
    // disallowed map to their lower case: Georgian U+10A0..U+10C5 to U+2D00..U+2D25,
    // U+04C0 to U+04CF, U+2132 to U+214E, U+2183 to U+2184.
    {"\u04C0.com", k16_0},
    {"\u2183.com", k16_0},
    // Unicode 16.0: the five CJK compatibility ideographs with corrected decompositions
    // (U+2F868, U+2F874, U+2F91F, U+2F95F, U+2F9BF) map by those decompositions.
    {"\U0002F868.com", k16_0},
    // Unicode 16.0: default-ignorable code points that were disallowed are ignored:
    // U+180E, U+206B, the Hangul fillers U+115F, U+1160, U+FFA0, U+17B4 and U+1D175.
    {"look\u180Eout.net", k16_0},
    {"look\u206Bout.net", k16_0},
};

inline constexpr NewerUnicodeCase kIdnaTestV2NewerUnicode[] = {
    // Unicode 15.1: U+1E9E LATIN CAPITAL LETTER SHARP S maps to U+00DF, no longer to "ss".
    {"FA\u1E9E.de", k15_1},
    {"FA\u1E9E.DE", k15_1},
    // Unicode 16.0: UTS #46 shrank its IDNA2003 exclusion set, so capitals that were
    // disallowed map to their lower case: Georgian U+10A0..U+10C5 to U+2D00..U+2D25,
    // U+04C0 to U+04CF, U+2132 to U+214E, U+2183 to U+2184.
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", k16_0},
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", k16_0},
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE", k16_0},
    {"\U0001E925\U000E016E.\u1844\u10AE", k16_0},
    {"\U0001E903\U000E016E.\u1844\u10AE", k16_0},
    {"\U0001E903.\u1844\u10AE", k16_0},
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE", k16_0},
    {"\U0001E925.\u1844\u10AE", k16_0},
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8", k16_0},
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8", k16_0},
    {"SS\u3002\U000102F3\u10AC\u0FB8", k16_0},
    {"Ss\u3002\U000102F3\u10AC\u0FB8", k16_0},
    {"SS.\U000102F3\u10AC\u0FB8", k16_0},
    {"Ss.\U000102F3\u10AC\u0FB8", k16_0},
    {"SS\uFF61\U000102F3\u10AC\u0FB8", k16_0},
    {"Ss\uFF61\U000102F3\u10AC\u0FB8", k16_0},
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", k16_0},
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", k16_0},
    {"\u10BA\U000102F8.5\uD7F6\u103A", k16_0},
    {"\uA846\u3002\u2183\u0FB5\uB1AE-", k16_0},
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", k16_0},
    {"\u2132\u17D2.=\u0338", k16_0},
    {"\u2132\u17D2.\u2260", k16_0},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", k16_0},
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", k16_0},
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235", k16_0},
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", k16_0},
    {"\u3002\u3002\u10A3\u226F", k16_0},
    {"\u3002\u3002\u10A3>\u0338", k16_0},
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", k16_0},
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", k16_0},
    {"\u10BA.\u03A3", k16_0},
    {"\u10BA.\u03C2", k16_0},
    {"\u10BA.\u03C3", k16_0},
    {"\u10A1\u755D.<\u0338", k16_0},
    {"\u10A1\u755D.\u226E", k16_0},
    {"\u03C2\u10C5\u3002\u075A", k16_0},
    {"\u03A3\u10C5\u3002\u075A", k16_0},
    {"\u03A3\u10C5.\u075A", k16_0},
    {"\U00010A57.\u10A9\u10B5", k16_0},
    {"\U00010A57.\u10A9\u2D15", k16_0},
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745", k16_0},
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745", k16_0},
    {"\u10B5\u3002\u06F0\u226ESS\u0745", k16_0},
    {"\u10B5\u3002\u06F0<\u0338SS\u0745", k16_0},
    {"\u10B5\u3002\u06F0\u226ESs\u0745", k16_0},
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745", k16_0},
    {"\u10B5.\u06F0<\u0338SS\u0745", k16_0},
    {"\u10B5.\u06F0\u226ESS\u0745", k16_0},
    {"\u10B5.\u06F0\u226ESs\u0745", k16_0},
    {"\u10B5.\u06F0<\u0338Ss\u0745", k16_0},
    {"\u10B6\u0366.", k16_0},
    {"\u08BB.\u10A3\U0001E012", k16_0},
    {"\u650C\uABED.\u1896-\u10B8", k16_0},
    {"\U0001F0B4\u10AB.\u226E", k16_0},
    {"\U0001F0B4\u10AB.<\u0338", k16_0},
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03", k16_0},
    {"\u10C1\u10B16\u0318\u3002SS\u1B03", k16_0},
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03", k16_0},
    {"\u10C1\u10B16\u0318.SS\u1B03", k16_0},
    {"\u10C1\u2D116\u0318.Ss\u1B03", k16_0},
    // Unicode 16.0: the five CJK compatibility ideographs with corrected decompositions
    // (U+2F868, U+2F874, U+2F91F, U+2F95F, U+2F9BF) map by those decompositions.
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF", k16_0},
    // Unicode 16.0: default-ignorable code points that were disallowed are ignored:
    // U+180E, U+206B, the Hangul fillers U+115F, U+1160, U+FFA0, U+17B4 and U+1D175.
    {"\u06B9\uFF0E\u1873\u115F", k16_0},
    {"\u06B9.\u1873\u115F", k16_0},
    {"\U0001F57C\uFF0E\uFFA0", k16_0},
    {"\U0001F57C.\u1160", k16_0},
    {"\U0001D175\u30029\U0001E008\u4B3A1.", k16_0},
    {"\u17B4.\uCB87-", k16_0},
    {"\u17B4.\u110D\u1170\u11AE-", k16_0},
    // Unicode 17.0: U+32931 and U+32B9A are new in CJK Unified Ideographs Extension J.
    {"\U0003293120.\u97F3.\uA8661.", k17_0},
    {"\U00032B9A9\uA369\u17D3.ss", k17_0},
    {"\U00032B9A9\uA369\u17D3.SS", k17_0},
};
}  // namespace zenk::url::testing

#endif  // ZENK_COMMON_URL_TESTS_NEWER_UNICODE_CASES_H_
