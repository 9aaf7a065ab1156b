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
  v.set("a", Value::number(3));
  EXPECT_EQ(std::string_view(to_text(v, MemberOrder::kAsInserted)), "{\"a\":3,\"b\":2}");
}

}  // namespace
}  // namespace zenk::json
