#include "common/json/reader.h"

#include <string>

#include <gtest/gtest.h>

#include "common/json/writer.h"

namespace zenk::json {
namespace {

std::string nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

// `levels` objects, each the value of the member "a" of the one around it.
std::string nested_objects(int levels) {
  std::string text;
  for (int i = 1; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  return text + std::string(static_cast<std::size_t>(levels - 1), '}');
}

struct Case {
  std::string text;
  std::optional<ParseError> error;  // nothing: accepted
};

TEST(JsonReader, AcceptsAndRefusesTheDocumentedForms) {
  const Case kCases[] = {
      // Surroundings: only the four blanks, one value, nothing after it.
      {" \t\r\n{} \t\r\n", {}},
      {"", ParseError::kSyntax},
      {"   ", ParseError::kSyntax},
      {"{} x", ParseError::kSyntax},
      {"{}{}", ParseError::kSyntax},
      {"\f{}", ParseError::kSyntax},
      {"\xC2\xA0{}", ParseError::kSyntax},
      {"\xEF\xBB\xBF{}", ParseError::kByteOrderMark},
      {"{", ParseError::kSyntax},
      {"[1,]", ParseError::kSyntax},
      {"{\"a\":1,}", ParseError::kSyntax},
      {"{'a':1}", ParseError::kSyntax},
      {"nul", ParseError::kSyntax},
      {"True", ParseError::kSyntax},
      // Depth: 127 levels are fine, a 128th is not, and a huge one cannot
      // exhaust the stack.
      {nested(127), {}},
      {nested(128), ParseError::kTooDeep},
      {std::string(1'000'000, '['), ParseError::kTooDeep},
      {std::string(126, '[') + "{\"a\":[]}" + std::string(126, ']'), ParseError::kTooDeep},
      // Objects count alike, and the depth error wins over the syntax error
      // that a text cut off inside the nesting also has.
      {nested_objects(127), {}},
      {nested_objects(128), ParseError::kTooDeep},
      {std::string(127, '[') + "{}" + std::string(127, ']'), ParseError::kTooDeep},
      {std::string(128, '['), ParseError::kTooDeep},
      {std::string(200, '{'), ParseError::kSyntax},  // "{{": a name must come first
      // Strings: valid UTF-8 only, control characters escaped.
      {"\"h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", {}},
      {"\"\xC0\xAF\"", ParseError::kInvalidUtf8},          // overlong "/"
      {"\"\xE0\x80\xAF\"", ParseError::kInvalidUtf8},      // overlong, 3 bytes
      {"\"\xED\xA0\x80\"", ParseError::kInvalidUtf8},      // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", ParseError::kInvalidUtf8},  // above U+10FFFF
      {"\"\xF5\x80\x80\x80\"", ParseError::kInvalidUtf8},
      {"\"\x80\"", ParseError::kInvalidUtf8},              // lone continuation
      {"\"\xC3\"", ParseError::kInvalidUtf8},              // cut short
      {"\"\\ud800\"", ParseError::kInvalidUtf8},           // lone high surrogate
      {"\"\\udc00\"", ParseError::kInvalidUtf8},           // lone low surrogate
      {"\"\\ud83d\\ude00\"", {}},
      {"\"a\tb\"", ParseError::kSyntax},
      {"\"\\x\"", ParseError::kSyntax},
      {"\"\\u12\"", ParseError::kSyntax},
      {"\"abc", ParseError::kSyntax},
      // Numbers: RFC 8259 grammar.
      {"-0", {}},
      {"1.5e-3", {}},
      {"01", ParseError::kSyntax},
      {"+1", ParseError::kSyntax},
      {".5", ParseError::kSyntax},
      {"1.", ParseError::kSyntax},
      {"1e", ParseError::kSyntax},
      {"-", ParseError::kSyntax},
      {"0x10", ParseError::kSyntax},
      {"NaN", ParseError::kSyntax},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto result = parse(c.text, Duplicates::kRefuse);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

TEST(JsonReader, NumbersKeepTheirLexicalClass) {
  struct NumberCase {
    const char* text;
    NumberClass number_class;
    std::uint64_t value;
  };
  const NumberCase kCases[] = {
      {"0", NumberClass::kUnsigned, 0},
      {"18446744073709551615", NumberClass::kUnsigned, 18446744073709551615u},
      {"18446744073709551616", NumberClass::kTooLarge, 0},
      {"99999999999999999999999", NumberClass::kTooLarge, 0},
      {"-0", NumberClass::kNegative, 0},
      {"-1", NumberClass::kNegative, 0},
      {"1.0", NumberClass::kFraction, 0},
      {"-1.5", NumberClass::kFraction, 0},
      {"1e2", NumberClass::kExponent, 0},
      {"1.5E+2", NumberClass::kExponent, 0},
  };
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text, Duplicates::kRefuse);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_number().number_class, c.number_class);
    EXPECT_EQ(v->as_u64().has_value(), c.number_class == NumberClass::kUnsigned);
    if (v->as_u64()) {
      EXPECT_EQ(*v->as_u64(), c.value);
    }
    // Every number is written back exactly as it was read.
    EXPECT_EQ(std::string_view(to_text(*v)), c.text);
  }
}

TEST(JsonReader, DuplicatePolicies) {
  for (std::string text : {std::string(R"({"a":1,"b":2,"a":3})"), [] {
         // More members than the pairwise check handles, with the repeats far apart.
         std::string t = "{\"a\":1";
         for (int i = 0; i < 40; ++i) t += ",\"m" + std::to_string(i) + "\":0";
         return t + ",\"a\":2,\"a\":3}";
       }()}) {
    SCOPED_TRACE(text.substr(0, 30));
    auto refused = parse(text, Duplicates::kRefuse);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ParseError::kDuplicate);

    auto later = parse(text, Duplicates::kLaterWins);
    ASSERT_TRUE(later.has_value());
    ASSERT_NE(later->find("a"), nullptr);
    EXPECT_EQ(later->find("a")->as_u64(), 3u);
    std::size_t count = 0;
    for (const Member& m : later->as_object()) count += std::string_view(m.name) == "a";
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string_view(later->as_object().front().name), "a");
  }
  // Names are compared exactly: escapes are resolved first, case matters.
  EXPECT_FALSE(parse(R"({"a":1,"\u0061":2})", Duplicates::kRefuse).has_value());
  EXPECT_TRUE(parse(R"({"a":1,"A":2})", Duplicates::kRefuse).has_value());
  // The same name in different objects is no repeat.
  EXPECT_TRUE(parse(R"({"a":{"a":1},"b":{"a":2}})", Duplicates::kRefuse).has_value());
}

TEST(JsonReader, EscapesDecodeToUtf8) {
  auto v = parse(R"("\"\\\/\b\f\n\r\t\u0000\u00e9\ud83d\ude00")", Duplicates::kRefuse);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(std::string_view(v->as_string()),
            std::string_view("\"\\/\b\f\n\r\t\0\xC3\xA9\xF0\x9F\x98\x80", 15));
}

TEST(JsonReader, WipeStringsClearsValuesButNotNames) {
  auto v = parse(R"({"password":"correct horse battery staple","list":["a-secret-that-is-long"]})",
                 Duplicates::kLaterWins);
  ASSERT_TRUE(v.has_value());
  String& pw = v->find("password")->as_string();
  const char* bytes = pw.data();
  const std::size_t capacity = pw.capacity();
  wipe_strings(*v);
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(bytes[i], 0);
  EXPECT_TRUE(v->find("password")->as_string().empty());
  EXPECT_TRUE(v->find("list")->as_array()[0].as_string().empty());
  EXPECT_EQ(std::string_view(v->as_object()[0].name), "password");
}

}  // namespace
}  // namespace zenk::json
