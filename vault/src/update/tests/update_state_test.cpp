// The update State record: fresh states, its JSON text and the reading rules.
#include "vault/src/update/update_state.h"

#include <string>

#include <gtest/gtest.h>

#include "common/json/reader.h"
#include "common/json/writer.h"

namespace zenk::update {
namespace {

// MemberOrder::kAsInserted keeps the order in which state_to_json added the members, so comparing
// this text with a literal checks the order as well as the values.
std::string text_of(const State& state) {
  const json::String text = json::to_text(state_to_json(state), json::MemberOrder::kAsInserted);
  return std::string(text.data(), text.size());
}

// Gives nullopt both for text the reader refuses and for JSON that is no State, so a refusal case
// has to stay well-formed JSON to show that state_from_json is what refuses it.
std::optional<State> read_text(std::string_view text) {
  auto value = json::parse(text, json::Duplicates::kRefuse);
  if (!value) return std::nullopt;
  return state_from_json(*value);
}

// The numbers 1 to 7 and 99 are all different, so two fields exchanged in writing or reading break
// the comparison. The quotes in block_message and latest_envelope exercise escaping.
State full_state() {
  State s;
  s.created = 1;
  s.last_ok = 2;
  s.last_issued = 3;
  s.max_now = 4;
  s.main = MainKey{7, std::vector<std::uint8_t>(32, 0xAB)};
  s.stop = Stop{"s-1", "stopped"};
  s.blocked = true;
  s.block_message = "blocked \"now\"";
  s.min_version = "1.3.0";
  s.min_since = 5;
  s.latest = Release{"2.0.0", "https://downloads.zenk.test/a.exe", std::string(64, 'a'), 99};
  s.latest_envelope = "{\"format\":\"zenk-signed-1\"}";
  s.install_failed_at = 6;
  s.install_error = "exit code 3";
  return s;
}

// The key is the Base64 form of full_state's 32 bytes of 0xAB: ten groups of three bytes give
// "q6ur" ten times, and the two bytes left over give "q6s=". A change to full_state needs the
// matching change here.
constexpr char kFullText[] =
    R"({"created":1,"last_ok":2,"last_issued":3,"max_now":4,)"
    R"("main":{"seq":7,"key":"q6urq6urq6urq6urq6urq6urq6urq6urq6urq6urq6s="},)"
    R"("stop":{"id":"s-1","message":"stopped"},"blocked":true,)"
    R"("block_message":"blocked \"now\"","min_version":"1.3.0","min_since":5,)"
    R"("latest":{"version":"2.0.0","url":"https://downloads.zenk.test/a.exe",)"
    R"("sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","size":99},)"
    R"("latest_envelope":"{\"format\":\"zenk-signed-1\"}","install_failed_at":6,)"
    R"("install_error":"exit code 3"})";

// The untrusted fresh state made at time 10: created and max_now hold 10 while last_ok stays 0.
constexpr char kEmptyText[] =
    R"({"created":10,"last_ok":0,"last_issued":0,"max_now":10,"main":null,"stop":null,)"
    R"("blocked":false,"block_message":"","min_version":"","min_since":0,"latest":null,)"
    R"("latest_envelope":"","install_failed_at":0,"install_error":""})";

TEST(UpdateState, FreshStates) {
  const State fresh = new_update_state(1000, FreshState::kNew);
  EXPECT_EQ(fresh.created, 1000u);
  EXPECT_EQ(fresh.last_ok, 1000u);
  EXPECT_EQ(fresh.max_now, 1000u);
  // Starting from a copy and clearing one field makes the equality show that the two kinds differ
  // in last_ok alone, here 1000 against 0.
  State expected_untrusted = fresh;
  expected_untrusted.last_ok = 0;
  EXPECT_EQ(new_update_state(1000, FreshState::kUntrusted), expected_untrusted);
  // Everything else is zero, false, empty or absent.
  State zero = fresh;
  zero.created = zero.last_ok = zero.max_now = 0;
  EXPECT_EQ(zero, State{});
}

TEST(UpdateState, WrittenInTheStoredMemberOrder) {
  EXPECT_EQ(text_of(full_state()), kFullText);
  EXPECT_EQ(text_of(new_update_state(10, FreshState::kUntrusted)), kEmptyText);
}

// Reads the literals that the writing test compares against, not fresh output of text_of, so a
// mistake shared by writer and reader cannot cancel itself out.
TEST(UpdateState, ReadsWhatItWrites) {
  EXPECT_EQ(read_text(kFullText), full_state());
  EXPECT_EQ(read_text(kEmptyText), new_update_state(10, FreshState::kUntrusted));
}

// Unknown members sit at the top level and inside latest and stop; equality with full_state shows
// that they are dropped without disturbing their neighbours.
TEST(UpdateState, ReadsAnyMemberOrderAndIgnoresUnknownMembers) {
  // The members of kFullText reversed, nested ones too, with extras.
  const std::string reversed =
      R"({"install_error":"exit code 3","install_failed_at":6,)"
      R"("latest_envelope":"{\"format\":\"zenk-signed-1\"}",)"
      R"("latest":{"size":99,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
      R"("url":"https://downloads.zenk.test/a.exe","version":"2.0.0","extra":[1]},)"
      R"("min_since":5,"min_version":"1.3.0","block_message":"blocked \"now\"","blocked":true,)"
      R"("stop":{"message":"stopped","id":"s-1","x":null},)"
      R"("main":{"key":"q6urq6urq6urq6urq6urq6urq6urq6urq6urq6urq6s=","seq":7},)"
      R"("max_now":4,"last_issued":3,"last_ok":2,"created":1,"future_member":{"a":1}})";
  EXPECT_EQ(read_text(reversed), full_state());
}

TEST(UpdateState, OptionalObjectsMayBeAbsentOrNull) {
  const std::string without =
      R"({"created":10,"last_ok":0,"last_issued":0,"max_now":10,)"
      R"("blocked":false,"block_message":"","min_version":"","min_since":0,)"
      R"("latest_envelope":"","install_failed_at":0,"install_error":""})";
  EXPECT_EQ(read_text(without), new_update_state(10, FreshState::kUntrusted));
}

// Each case replaces one member of kEmptyText (or removes it, with an empty
// replacement); every one makes the state unreadable.
TEST(UpdateState, RefusesMissingAndMistypedMembers) {
  struct Case {
    const char* member;
    const char* replacement;
  };
  // Removal patterns include one comma, the one after the member or, for the last member
  // install_error, the one before it, so what remains is valid JSON. 18446744073709551616 is 2^64,
  // one more than an unsigned 64-bit integer can hold.
  const Case kCases[] = {
      // Required members missing.
      {"\"created\":10,", ""},
      {"\"last_ok\":0,", ""},
      {"\"last_issued\":0,", ""},
      {"\"max_now\":10,", ""},
      {"\"blocked\":false,", ""},
      {"\"block_message\":\"\",", ""},
      {"\"min_version\":\"\",", ""},
      {"\"min_since\":0,", ""},
      {"\"latest_envelope\":\"\",", ""},
      {"\"install_failed_at\":0,", ""},
      {",\"install_error\":\"\"", ""},
      // Numbers that are not unsigned 64-bit integers.
      {"\"created\":10", "\"created\":-1"},
      {"\"created\":10", "\"created\":10.0"},
      {"\"created\":10", "\"created\":1e1"},
      {"\"created\":10", "\"created\":18446744073709551616"},
      {"\"created\":10", "\"created\":\"10\""},
      {"\"max_now\":10", "\"max_now\":null"},
      // Other wrong types.
      {"\"blocked\":false", "\"blocked\":0"},
      {"\"block_message\":\"\"", "\"block_message\":null"},
      {"\"install_error\":\"\"", "\"install_error\":[]"},
      {"\"main\":null", "\"main\":\"\""},
      {"\"main\":null", "\"main\":{\"seq\":1}"},
      {"\"main\":null", "\"main\":{\"key\":\"AAAA\"}"},
      {"\"main\":null", "\"main\":{\"seq\":1,\"key\":\"not base64\"}"},
      {"\"stop\":null", "\"stop\":true"},
      {"\"stop\":null", "\"stop\":{\"id\":\"a\"}"},
      {"\"stop\":null", "\"stop\":{\"id\":1,\"message\":\"m\"}"},
      {"\"latest\":null", "\"latest\":[]"},
      {"\"latest\":null", "\"latest\":{\"version\":\"2.0.0\",\"url\":\"u\",\"sha256\":\"s\"}"},
      {"\"latest\":null",
       "\"latest\":{\"version\":\"2.0.0\",\"url\":\"u\",\"sha256\":\"s\",\"size\":-1}"},
  };
  for (const Case& c : kCases) {
    std::string text = kEmptyText;
    const std::size_t at = text.find(c.member);
    // Without this stop, a pattern that no longer occurs in kEmptyText would hand npos to replace,
    // which throws std::out_of_range.
    ASSERT_NE(at, std::string::npos) << c.member;
    text.replace(at, std::string_view(c.member).size(), c.replacement);
    EXPECT_FALSE(read_text(text).has_value()) << text;
  }
  EXPECT_FALSE(read_text("[]").has_value());
  EXPECT_FALSE(read_text("null").has_value());
}

TEST(UpdateState, RefusesRepeatedMembers) {
  // The reader refuses the text, a repeated unknown member included ...
  for (const char* repeated : {"\"max_now\":10,", "\"x\":1,\"x\":1,"}) {
    std::string text = kEmptyText;
    // Position 1 is just after the opening brace. max_now then appears twice with the same value
    // 10, so the repeated name is refused, not a conflict of values.
    text.insert(1, repeated);
    EXPECT_FALSE(read_text(text).has_value()) << text;
  }
  // ... and the record refuses a tree that holds a repeated member anyway.
  json::Value value = state_to_json(new_update_state(10, FreshState::kNew));
  // Appending to the tree goes past json::parse: last_ok is there with 10 and then again with 99,
  // and state_from_json has to notice this itself.
  value.as_object().push_back(json::Member{json::String("last_ok"), json::Value::number(99)});
  EXPECT_FALSE(state_from_json(value).has_value());
}

}  // namespace
}  // namespace zenk::update
