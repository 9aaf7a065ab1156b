/*
 * Checks the writer's exact output bytes and the tree operations that feed it. Trees are built
 * through Value's factories, set and push_back, then turned into text by to_text and compared with
 * a literal, or queried through string_member. Sorted order is to_text's default, so a test that
 * depends on insertion order asks for it.
 */
#include "common/json/writer.h"

#include <gtest/gtest.h>

#include "common/json/reader.h"

namespace zenk::json {
namespace {

TEST(JsonWriter, SortsMembersByBytesAndWritesCompactly) {
  Value v = Value::object();
  v.set("uri", Value::string("u"));
  v.set("qr", Value::string("q"));
  v.set("\xC3\xA9", Value::boolean(true));  // above every ASCII name
  v.set("Z", Value());
  // The reference points into v's member vector, so v gets no further set while nested is in use.
  Value& nested = v.set("n", Value::object());
  nested.set("b", Value::number(2));
  nested.set("a", Value::array());
  nested.find("a")->push_back(Value::number(18446744073709551615u));
  EXPECT_EQ(std::string_view(to_text(v)),
            "{\"Z\":null,\"n\":{\"a\":[18446744073709551615],\"b\":2},\"qr\":\"q\",\"uri\":\"u\","
            "\"\xC3\xA9\":true}");
  EXPECT_EQ(std::string_view(to_text(v, MemberOrder::kAsInserted)),
            "{\"uri\":\"u\",\"qr\":\"q\",\"\xC3\xA9\":true,\"Z\":null,\"n\":{\"b\":2,\"a\":"
            "[18446744073709551615]}}");
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  // The length covers the literal's 11 bytes; 0x7F and the two bytes of U+00E9 must pass through
  // unescaped.
  Value v = Value::string(std::string_view("\"\\/\x01\x1f\n\t\x7f\xC3\xA9<", 11));
  EXPECT_EQ(std::string_view(to_text(v)), "\"\\\"\\\\/\\u0001\\u001f\\n\\t\x7f\xC3\xA9<\"");
  // What the writer produces, the reader reads back unchanged.
  auto back = parse(to_text(v), Duplicates::kRefuse);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->as_string(), v.as_string());
}

TEST(JsonWriter, SetReplacesInPlace) {
  Value v = Value::object();
  v.set("a", Value::number(1));
  v.set("b", Value::number(2));
  // Sorted output would look the same if "a" had been removed and appended again, so only
  // insertion order shows that it kept its slot.
  v.set("a", Value::number(3));
  EXPECT_EQ(std::string_view(to_text(v, MemberOrder::kAsInserted)), "{\"a\":3,\"b\":2}");
}

TEST(JsonValue, StringMemberIsEmptyUnlessAString) {
  Value v = Value::object();
  v.set("s", Value::string("text"));
  v.set("n", Value::number(1));
  v.set("e", Value::string(""));
  EXPECT_EQ(string_member(v, "s"), "text");
  // The view is the tree's own storage, not a copy.
  EXPECT_EQ(string_member(v, "s").data(), v.find("s")->as_string().data());
  EXPECT_EQ(string_member(v, "n"), "");
  EXPECT_EQ(string_member(v, "e"), "");
  EXPECT_EQ(string_member(v, "missing"), "");
  EXPECT_EQ(string_member(Value::string("s"), "s"), "");  // not an object
}

}  // namespace
}  // namespace zenk::json
