// The reader against the JSONTestSuite files (testdata/jsontestsuite): every
// n_ file refused, every y_ file accepted, every i_ file answered the way the
// table below says (and so without a crash), and the values of the escape
// and surrogate cases.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/reader.h"

namespace zenk::json {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(ZENK_TESTDATA_DIR) / "jsontestsuite";

struct File {
  std::string name;
  std::string bytes;
};

// Every file of `folder`, sorted by name.
std::vector<File> read_folder(const fs::path& folder) {
  std::vector<File> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files.push_back({entry.path().filename().string(), s.str()});
  }
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
  return files;
}

// Parses a copy of `text` in a heap block of exactly its size, so that the
// sanitizers see a read past the end of an unterminated text.
std::expected<Value, ParseError> parse_exact(const std::string& text, Duplicates duplicates) {
  std::unique_ptr<char[]> block(new char[text.empty() ? 1 : text.size()]);
  std::memcpy(block.get(), text.data(), text.size());
  return parse(std::string_view(block.get(), text.size()), duplicates);
}

using Outcome = std::optional<ParseError>;  // nothing: accepted

// The y_ files that one of our rules refuses, with that rule. Under
// Duplicates::kLaterWins there are none; callers that choose kRefuse
// (requests, sealed state) refuse a repeated member name.
const std::map<std::string, ParseError> kRefusedUnderRefuseDuplicates = {
    {"y_object_duplicated_key.json", ParseError::kDuplicate},
    {"y_object_duplicated_key_and_value.json", ParseError::kDuplicate},
};

// What the reader answers to each i_ file, and the rule that decides it.
const std::map<std::string, Outcome> kImplementationDefined = {
    // Numbers keep their lexical class; no file is refused for its size or
    // precision (callers that need a u64 refuse the other classes).
    {"i_number_double_huge_neg_exp.json", {}},
    {"i_number_huge_exp.json", {}},
    {"i_number_neg_int_huge_exp.json", {}},
    {"i_number_pos_double_huge_exp.json", {}},
    {"i_number_real_neg_overflow.json", {}},
    {"i_number_real_pos_overflow.json", {}},
    {"i_number_real_underflow.json", {}},
    {"i_number_too_big_neg_int.json", {}},
    {"i_number_too_big_pos_int.json", {}},
    {"i_number_very_big_negative_int.json", {}},
    // Strings are valid UTF-8, and an escape never names a lone surrogate.
    {"i_object_key_lone_2nd_surrogate.json", ParseError::kInvalidUtf8},
    {"i_string_1st_surrogate_but_2nd_missing.json", ParseError::kInvalidUtf8},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", ParseError::kInvalidUtf8},
    {"i_string_UTF-8_invalid_sequence.json", ParseError::kInvalidUtf8},
    {"i_string_UTF8_surrogate_U+D800.json", ParseError::kInvalidUtf8},
    {"i_string_incomplete_surrogate_and_escape_valid.json", ParseError::kInvalidUtf8},
    {"i_string_incomplete_surrogate_pair.json", ParseError::kInvalidUtf8},
    {"i_string_incomplete_surrogates_escape_valid.json", ParseError::kInvalidUtf8},
    {"i_string_invalid_lonely_surrogate.json", ParseError::kInvalidUtf8},
    {"i_string_invalid_surrogate.json", ParseError::kInvalidUtf8},
    {"i_string_invalid_utf-8.json", ParseError::kInvalidUtf8},
    {"i_string_inverted_surrogates_U+1D11E.json", ParseError::kInvalidUtf8},
    {"i_string_iso_latin_1.json", ParseError::kInvalidUtf8},
    {"i_string_lone_second_surrogate.json", ParseError::kInvalidUtf8},
    {"i_string_lone_utf8_continuation_byte.json", ParseError::kInvalidUtf8},
    {"i_string_not_in_unicode_range.json", ParseError::kInvalidUtf8},
    {"i_string_overlong_sequence_2_bytes.json", ParseError::kInvalidUtf8},
    {"i_string_overlong_sequence_6_bytes.json", ParseError::kInvalidUtf8},
    {"i_string_overlong_sequence_6_bytes_null.json", ParseError::kInvalidUtf8},
    {"i_string_truncated-utf-8.json", ParseError::kInvalidUtf8},
    // The text is UTF-8 without a byte-order mark; UTF-16 is no JSON text.
    {"i_string_UTF-16LE_with_BOM.json", ParseError::kSyntax},
    {"i_string_utf16BE_no_BOM.json", ParseError::kSyntax},
    {"i_string_utf16LE_no_BOM.json", ParseError::kSyntax},
    {"i_structure_UTF-8_BOM_empty_object.json", ParseError::kByteOrderMark},
    // At most kMaxDepth levels of nesting.
    {"i_structure_500_nested_arrays.json", ParseError::kTooDeep},
};

std::string describe(const Outcome& o) {
  return o ? "refused (" + std::to_string(static_cast<int>(*o)) + ")" : "accepted";
}

Outcome outcome_of(const std::expected<Value, ParseError>& r) {
  if (r) return {};
  return r.error();
}

TEST(JsonTestSuite, EveryParsingFileGetsTheAnswerItsPrefixAsks) {
  const std::vector<File> files = read_folder(kSuite / "test_parsing");
  ASSERT_FALSE(files.empty()) << "cannot read " << kSuite / "test_parsing";
  std::size_t implementation_defined = 0;
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const Outcome later = outcome_of(parse_exact(f.bytes, Duplicates::kLaterWins));
    const Outcome refuse = outcome_of(parse_exact(f.bytes, Duplicates::kRefuse));
    switch (f.name[0]) {
      case 'n':
        EXPECT_TRUE(later.has_value()) << "accepted";
        EXPECT_TRUE(refuse.has_value()) << "accepted";
        break;
      case 'y': {
        EXPECT_EQ(describe(later), describe({}));
        auto rule = kRefusedUnderRefuseDuplicates.find(f.name);
        EXPECT_EQ(describe(refuse), describe(rule == kRefusedUnderRefuseDuplicates.end()
                                                 ? Outcome{}
                                                 : Outcome{rule->second}));
        break;
      }
      case 'i': {
        auto expected = kImplementationDefined.find(f.name);
        ASSERT_NE(expected, kImplementationDefined.end()) << "an i_ file missing from the table";
        ++implementation_defined;
        EXPECT_EQ(describe(later), describe(expected->second));
        EXPECT_EQ(describe(refuse), describe(expected->second));
        break;
      }
      default:
        ADD_FAILURE() << "a file name without y_, n_ or i_";
    }
  }
  // Every row of the table names a file that is there.
  EXPECT_EQ(implementation_defined, kImplementationDefined.size());
}

// The UTF-8 bytes of the one string in the array each file holds: escapes
// of every length class, surrogate pairs at both ends of the range, and
// escaped non-characters (values checked against an independent decoder).
TEST(JsonTestSuite, EscapesAndSurrogatesDecodeToTheirCodePoints) {
  struct Case {
    const char* file;
    std::string_view utf8;
  };
  using namespace std::string_view_literals;
  const Case kCases[] = {
      {"y_string_1_2_3_bytes_UTF-8_sequences.json", "\x60\xc4\xaa\xe1\x8a\xab"sv},
      {"y_string_accepted_surrogate_pair.json", "\xf0\x90\x90\xb7"sv},
      {"y_string_accepted_surrogate_pairs.json", "\xf0\x9f\x98\xb9\xf0\x9f\x92\x8d"sv},
      {"y_string_allowed_escapes.json", "\x22\x5c\x2f\x08\x0c\x0a\x0d\x09"sv},
      {"y_string_backslash_and_u_escaped_zero.json", "\\u0000"sv},
      {"y_string_escaped_control_character.json", "\x12"sv},
      {"y_string_escaped_noncharacter.json", "\xef\xbf\xbf"sv},
      {"y_string_last_surrogates_1_and_2.json", "\xf4\x8f\xbf\xbf"sv},
      {"y_string_nbsp_uescaped.json", "new\xc2\xa0line"sv},
      {"y_string_null_escape.json", "\x00"sv},
      {"y_string_one-byte-utf-8.json", "\x2c"sv},
      {"y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF.json", "\xf0\x9d\x84\x9e"sv},
      {"y_string_three-byte-utf-8.json", "\xe0\xa0\xa1"sv},
      {"y_string_two-byte-utf-8.json", "\xc4\xa3"sv},
      {"y_string_uEscape.json", "a\xe3\x82\xaf\xe3\x83\xaa\xe3\x82\xb9"sv},
      {"y_string_uescaped_newline.json", "new\nline"sv},
      {"y_string_unicode.json", "\xea\x99\xad"sv},
      {"y_string_unicodeEscapedBackslash.json", "\\"sv},
      {"y_string_unicode_U+10FFFE_nonchar.json", "\xf4\x8f\xbf\xbe"sv},
      {"y_string_unicode_U+1FFFE_nonchar.json", "\xf0\x9f\xbf\xbe"sv},
      {"y_string_unicode_U+200B_ZERO_WIDTH_SPACE.json", "\xe2\x80\x8b"sv},
      {"y_string_unicode_U+2064_invisible_plus.json", "\xe2\x81\xa4"sv},
      {"y_string_unicode_U+FDD0_nonchar.json", "\xef\xb7\x90"sv},
      {"y_string_unicode_U+FFFE_nonchar.json", "\xef\xbf\xbe"sv},
      {"y_string_unicode_escaped_double_quote.json", "\""sv},
      // Unescaped text is kept byte for byte.
      {"y_string_nonCharacterInUTF-8_U+10FFFF.json", "\xf4\x8f\xbf\xbf"sv},
      {"y_string_utf8.json", "\xe2\x82\xac\xf0\x9d\x84\x9e"sv},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(kSuite / "test_parsing" / c.file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto v = parse_exact(s.str(), Duplicates::kRefuse);
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(v->is_array());
    ASSERT_EQ(v->as_array().size(), 1u);
    ASSERT_TRUE(v->as_array()[0].is_string());
    EXPECT_EQ(std::string_view(v->as_array()[0].as_string()), c.utf8);
  }
}

// The transform files: what the reader makes of texts whose value is open to
// interpretation.
TEST(JsonTestSuite, TransformFilesGiveTheseValues) {
  const std::vector<File> files = read_folder(kSuite / "test_transform");
  ASSERT_FALSE(files.empty()) << "cannot read " << kSuite / "test_transform";
  std::map<std::string, std::string> text;
  for (const File& f : files) text[f.name] = f.bytes;

  // Escaped lone surrogates are refused, one, two or three of them.
  for (const char* name : {"string_1_escaped_invalid_codepoint.json",
                           "string_2_escaped_invalid_codepoints.json",
                           "string_3_escaped_invalid_codepoints.json",
                           "string_1_invalid_codepoint.json", "string_2_invalid_codepoints.json",
                           "string_3_invalid_codepoints.json"}) {
    SCOPED_TRACE(name);
    auto v = parse_exact(text[name], Duplicates::kLaterWins);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), ParseError::kInvalidUtf8);
  }
  {
    auto v = parse_exact(text["string_with_escaped_NULL.json"], Duplicates::kRefuse);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(std::string_view(v->as_array()[0].as_string()), std::string_view("A\0B", 3));
  }
  // Member names are compared byte for byte, never normalised: the NFC and
  // the NFD spelling of one name are two members.
  for (const char* name : {"object_key_nfc_nfd.json", "object_key_nfd_nfc.json"}) {
    SCOPED_TRACE(name);
    auto v = parse_exact(text[name], Duplicates::kRefuse);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_object().size(), 2u);
  }
  // A repeated name: refused, or the later value wins.
  for (const char* name : {"object_same_key_different_values.json",
                           "object_same_key_same_value.json",
                           "object_same_key_unclear_values.json"}) {
    SCOPED_TRACE(name);
    auto refused = parse_exact(text[name], Duplicates::kRefuse);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ParseError::kDuplicate);
    auto later = parse_exact(text[name], Duplicates::kLaterWins);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->as_object().size(), 1u);
  }
  // Numbers keep their lexical class and the text they were written as.
  struct NumberCase {
    const char* file;
    NumberClass number_class;
    const char* written;  // the number's text; the value for kUnsigned
  };
  const NumberCase kNumbers[] = {
      {"number_-9223372036854775808.json", NumberClass::kNegative, "-9223372036854775808"},
      {"number_-9223372036854775809.json", NumberClass::kNegative, "-9223372036854775809"},
      {"number_1.0.json", NumberClass::kFraction, "1.0"},
      {"number_1.000000000000000005.json", NumberClass::kFraction, "1.000000000000000005"},
      {"number_1000000000000000.json", NumberClass::kUnsigned, "1000000000000000"},
      {"number_10000000000000000999.json", NumberClass::kUnsigned, "10000000000000000999"},
      {"number_1e-999.json", NumberClass::kExponent, "1E-999"},
      {"number_1e6.json", NumberClass::kExponent, "1E6"},
      {"number_9223372036854775807.json", NumberClass::kUnsigned, "9223372036854775807"},
      {"number_9223372036854775808.json", NumberClass::kUnsigned, "9223372036854775808"},
  };
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.file);
    auto v = parse_exact(text[c.file], Duplicates::kRefuse);
    ASSERT_TRUE(v.has_value());
    const Number& n = v->as_array()[0].as_number();
    EXPECT_EQ(n.number_class, c.number_class);
    if (c.number_class == NumberClass::kUnsigned) {
      EXPECT_EQ(std::to_string(n.value), c.written);
    } else {
      EXPECT_EQ(std::string_view(n.text), c.written);
    }
  }
  // Every transform file is covered above.
  EXPECT_EQ(files.size(), 22u);
}

}  // namespace
}  // namespace zenk::json
