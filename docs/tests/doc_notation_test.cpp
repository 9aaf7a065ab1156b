// The example notation itself: a matcher that let a wrong reply through, or a
// scanner that lost examples, would make the documentation test pass for
// nothing.
#include <gtest/gtest.h>

#include "docs/tests/doc_examples.h"

namespace zenk::docs {
namespace {

constexpr char kFile[] =
    R"({"format":"zenk-vault","version":1,"state":{"last_step":7,"failures":2}})";

struct TextCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// The ellipsis is spelled as its three UTF-8 bytes. A hex escape swallows every hex digit after
// it, so a new pattern with 0-9 or a-f right after the ellipsis must be split into two literals;
// the z in the rows below is no hex digit. Accepted texts stand beside near misses: <code> takes
// five groups of five letters and a last group of one, and refuses a longer last group, missing
// dashes and the digit 1.
constexpr TextCase kTextCases[] = {
    {"ok", "ok", true},
    {"ok", "okay", false},
    {"", "", true},
    // "…" is any text, also none.
    {"ZNK3:\xE2\x80\xA6", "ZNK3:", true},
    {"ZNK3:\xE2\x80\xA6", "ZNK3:abc", true},
    {"ZNK3:\xE2\x80\xA6", "znk3:abc", false},
    {"a\xE2\x80\xA6z", "a-middle-z", true},
    {"a\xE2\x80\xA6z", "a-middle-y", false},
    {"\xE2\x80\xA6\"failures\":2\xE2\x80\xA6", kFile, true},
    {"\xE2\x80\xA6\"failures\":3\xE2\x80\xA6", kFile, false},
    // Typed placeholders: their shape, and at least one character.
    {"ZNK3:<blob>", "ZNK3:eyJjIjoibG9naW4i-_", true},
    {"ZNK3:<blob>", "ZNK3:", false},
    {"ZNK3:<blob>", "ZNK3:abc=", false},
    {"secret=<secret>&issuer=Zenk", "secret=ABCDEFGH234567&issuer=Zenk", true},
    {"secret=<secret>&issuer=Zenk", "secret=abcdefgh&issuer=Zenk", false},
    {"<code>", "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z", true},
    {"<code>", "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-ZZ", false},
    {"<code>", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
    {"<code>", "ABCDE-FGHIJ-KLMNO-PQRST-UVWX1-Z", false},
    {"<base64>", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", true},
    {"<base64>", "AAAA=AAA", false},
    {"<base64>", "AAA", false},
    {"<file>", kFile, true},
    {"<file>", R"({"format":"zenk-signed-1"})", false},
    {"<file>", "not JSON", false},
    {"<state>", R"({"d":"AAAA","s":{"nonce":"","ct":"","commit":""}})", true},
    {"<state>", R"({"d":"AAAA"})", false},
    // A "<" that starts no placeholder is plain text.
    {"<?xml version=\"1.0\"?><svg>\xE2\x80\xA6</svg>", "<?xml version=\"1.0\"?><svg><path/></svg>",
     true},
    {"<other>", "<other>", true},
    {"<other>", "anything", false},
};

TEST(DocNotation, StringPatterns) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(match_text(c.pattern, c.text), c.matches);
  }
}

struct ReplyCase {
  const char* expected;
  const char* actual;
  const char* difference;  // the start of the reported difference, or null
};

constexpr ReplyCase kReplyCases[] = {
    {R"({"ok":true})", R"({"ok":true})", nullptr},
    // Layout does not matter, content does.
    {"{\n  \"error\": \"wrong\",\n  \"file\": \"<file>\"\n}",
     R"({"error":"wrong","file":{"format":"zenk-vault"}})", "file: expected a string"},
    {R"({"ok":true})", R"({"ok":false})", "ok: expected true"},
    {R"({"ok":true})", R"({"ok":1})", "ok: expected a boolean, got a number"},
    {R"({"until":1750000110})", R"({"until":1750000111})", "until: expected 1750000110, got 1750000111"},
    // Members: the same names in the same order, none more, none fewer.
    {R"({"a":1,"b":2})", R"({"b":2,"a":1})", "reply: expected the members [a,b], got [b,a]"},
    {R"({"a":1})", R"({"a":1,"b":2})", "reply: expected the members [a], got [a,b]"},
    {R"({"a":1,"b":2})", R"({"a":1})", "reply: expected the members [a,b], got [a]"},
    // Nested members and arrays are compared all the way down.
    {R"({"decision":{"mode":"ok","update":null}})", R"({"decision":{"mode":"offline","update":null}})",
     "decision.mode: expected \"ok\", got \"offline\""},
    {R"({"decision":{"update":null}})", R"({"decision":{"update":{"version":"2.0.0"}}})",
     "decision.update: expected null, got an object"},
    {R"({"codes":["<code>","<code>"]})", R"({"codes":["ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z"]})",
     "codes: expected 2 elements, got 1"},
    {R"({"codes":["<code>"]})", R"({"codes":["nope"]})", "codes[1]: expected"},
    {R"({"ok":true})", "not JSON", "the reply is not JSON"},
};

TEST(DocNotation, ReplyComparison) {
  for (const ReplyCase& c : kReplyCases) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.actual);
    const auto result = match_reply(c.expected, c.actual);
    if (c.difference == nullptr) {
      // gtest evaluates the streamed message only when the check fails, so error() is not read
      // from a result that matched.
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      // Ends the whole test rather than this row, because the next line reads error(), which only
      // a mismatch has.
      ASSERT_FALSE(result.has_value());
      EXPECT_TRUE(result.error().starts_with(c.difference)) << result.error();
    }
  }
}

TEST(DocNotation, RequestPlaceholders) {
  const Memory memory = [](std::string_view name) -> std::optional<std::string> {
    // The raw string holds one backslash between a and b. Filled into the request it becomes two,
    // and each quote gains a backslash, so parsing the request gives back this exact text.
    if (name == "file") return std::string(R"({"format":"zenk-vault","note":"a\b"})");
    if (name == "codes[1]") return std::string("ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z");
    if (name == "totp") return std::string("123456");
    return std::nullopt;
  };
  // Remembered texts are escaped as they stand inside a JSON string.
  EXPECT_EQ(fill_request(R"({"op":"unlock","file":"<file>","code":"<totp>"})", memory).value(),
            R"({"op":"unlock","file":"{\"format\":\"zenk-vault\",\"note\":\"a\\b\"}","code":"123456"})");
  EXPECT_EQ(fill_request(R"({"code":"<codes[1]>"})", memory).value(),
            R"({"code":"ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z"})");
  // A "<" that is no placeholder stays; an unknown placeholder is an error.
  EXPECT_EQ(fill_request(R"({"text":"a < b"})", memory).value(), R"({"text":"a < b"})");
  // <blob> is a shape in a reply pattern but a name to look up in a request, and this memory has
  // no blob.
  EXPECT_FALSE(fill_request(R"({"blob":"<blob>"})", memory).has_value());
}

TEST(DocNotation, RememberedMembers) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Only strings and the strings of an array are kept: ok is a boolean and decision an object, so
  // neither gives a pair. The names must be the ones requests use, because the document test
  // stores these pairs in the memory that fill_request reads.
  EXPECT_EQ(remembered_members(R"({"codes":["A","B"],"file":"F","ok":true,"decision":{"mode":"ok"}})"),
            (Pairs{{"codes[1]", "A"}, {"codes[2]", "B"}, {"file", "F"}}));
}

TEST(DocNotation, Sessions) {
  constexpr char kText[] = R"(# Title
<!-- zv-session first -->
```json zv-request
{"op":"status"}
```
Text between the blocks.
```json zv-reply
{"device":"dpapi"}
```
```json
{"op":"not an example"}
```
<!-- zv-session second clock=1750000020 -->
<!-- zv-advance -30 -->
<!-- zv-user other -->
```text zv-file setup.exe
installer
```
```json zv-payload release test-test test
{"kind":"release"}
```
```json zv-request
{"op":"upd_keys"}
```
```json zv-reply
{"placeholder":false}
```
)";
  const auto sessions = read_sessions(kText);
  ASSERT_TRUE(sessions.has_value()) << sessions.error();
  ASSERT_EQ(sessions->size(), 2u);
  const Session& first = (*sessions)[0];
  EXPECT_EQ(first.name, "first");
  EXPECT_EQ(first.library, Library::kProduct);
  ASSERT_EQ(first.steps.size(), 1u);
  const auto& example = std::get<Example>(first.steps[0]);
  EXPECT_EQ(example.request, R"({"op":"status"})");
  EXPECT_EQ(example.reply, R"({"device":"dpapi"})");
  EXPECT_EQ(example.line, 3);

  const Session& second = (*sessions)[1];
  // The clock= setting alone selects the static call frame, whose time a test can set.
  EXPECT_EQ(second.library, Library::kCore);
  EXPECT_EQ(second.clock_start, 1750000020u);
  ASSERT_EQ(second.steps.size(), 5u);
  // An advance may be negative. The session runner converts it to unsigned and adds it, which
  // wraps around to a subtraction: 1750000020 with -30 gives 1749999990.
  EXPECT_EQ(std::get<Advance>(second.steps[0]).seconds, -30);
  EXPECT_EQ(std::get<SwitchUser>(second.steps[1]).name, "other");
  // A scratch file keeps the newline that ends its last line, unlike the request, reply and
  // payload texts.
  EXPECT_EQ(std::get<ScratchFile>(second.steps[2]).bytes, "installer\n");
  const auto& payload = std::get<Payload>(second.steps[3]);
  EXPECT_EQ(payload.name, "release");
  EXPECT_EQ(payload.key, "test-test");
  EXPECT_EQ(payload.signer, "test");
  EXPECT_EQ(payload.bytes, R"({"kind":"release"})");
}

TEST(DocNotation, ContinuedSessionReplaysTheEarlierOne) {
  // The second session names no clock and itself advances by only 5; the start of 100 and the step
  // of 30 come from the first. Run on its own it therefore reaches 100 + 30 + 5 = 135, without the
  // first having run.
  constexpr char kText[] =
      "<!-- zv-session first clock=100 -->\n<!-- zv-advance 30 -->\n"
      "<!-- zv-session second after=first -->\n<!-- zv-advance 5 -->\n";
  const auto sessions = read_sessions(kText);
  ASSERT_TRUE(sessions.has_value()) << sessions.error();
  const Session& second = (*sessions)[1];
  EXPECT_EQ(second.library, Library::kCore);
  EXPECT_EQ(second.clock_start, 100u);
  ASSERT_EQ(second.steps.size(), 2u);
  EXPECT_EQ(std::get<Advance>(second.steps[0]).seconds, 30);
  EXPECT_EQ(std::get<Advance>(second.steps[1]).seconds, 5);
}

TEST(DocNotation, MalformedNotationIsRefused) {
  // Only the refusal is checked, not the message, so each text should break one rule and be well
  // formed otherwise. A second mistake would hide that the intended rule is no longer enforced.
  const char* kBroken[] = {
      // an example before any session
      "```json zv-request\n{}\n```\n```json zv-reply\n{}\n```\n",
      // a request without its reply
      "<!-- zv-session s -->\n```json zv-request\n{}\n```\n",
      // a reply without a request
      "<!-- zv-session s -->\n```json zv-reply\n{}\n```\n",
      // two requests in a row
      "<!-- zv-session s -->\n```json zv-request\n{}\n```\n```json zv-request\n{}\n```\n",
      // unknown words
      "<!-- zv-session s -->\n```json zv-respond\n{}\n```\n",
      "<!-- zv-sesion s -->\n",
      "<!-- zv-session s speed=fast -->\n",
      // a session name twice, a clock advanced without a test clock
      "<!-- zv-session s -->\n<!-- zv-session s -->\n",
      "<!-- zv-session s -->\n<!-- zv-advance 30 -->\n",
      "<!-- zv-session s clock=1 library=testing -->\n",
      // after= names a session above, and takes its surroundings
      "<!-- zv-session s after=t -->\n",
      "<!-- zv-session t -->\n<!-- zv-session s after=t clock=5 -->\n",
      // a block never closed
      "<!-- zv-session s -->\n```json zv-request\n{}\n",
  };
  for (const char* text : kBroken) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_sessions(text).has_value());
  }
}

}  // namespace
}  // namespace zenk::docs
