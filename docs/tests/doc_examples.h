// The example notation of docs/vault-protocol.md, read mechanically so that
// a test can run every documented request and compare the reply.
//
// In the Markdown text:
//   <!-- zv-session NAME [library=product|testing] [clock=SECONDS] [after=NAME] -->
//       starts a session: the examples that follow, in order, until the next
//       session. "product" (the default) and "testing" name the shared
//       library build; clock= runs the session on the static call frame with
//       the test keys and a test clock that starts at SECONDS. after= makes
//       it continue an earlier session: that one's steps run first, in its
//       surroundings.
//   <!-- zv-advance SECONDS -->   moves the test clock (SECONDS may be < 0)
//   <!-- zv-user NAME -->         continues as another user of the machine
//   ```json zv-request            a request, sent as written after the
//   ```json zv-reply              placeholders are replaced, and its reply
//   ```json zv-payload NAME KEY SIGNER [KEY_UPDATE]
//       a payload signed with testing/keys/KEY.key as SIGNER (the block's
//       bytes without the final line break); the envelope text is kept as
//       NAME, with the envelope kept as KEY_UPDATE nested as its keyUpdate
//   ```text zv-file NAME          the block, final line feed included, is
//                                 written to <tmp>/NAME
//
// In a reply, inside JSON strings: "…" matches any text, and the typed
// placeholders <file>, <state>, <blob>, <base64>, <secret>, <code> match a
// text of their shape. Everything else (member names and their order,
// numbers, booleans, null, array lengths, the rest of every string) must be
// equal. Every top-level string member of a matched reply is remembered
// under its name, a top-level array of strings as NAME[1], NAME[2], ...
//
// In a request, inside JSON strings: <NAME> and <NAME[i]> are the
// remembered texts, <tmp> the session's scratch folder, <totp>,
// <totp:next> and <totp:wrong> a code of the session's authenticator (the
// secret of the last "uri") for the current step, the next step, and one
// that no step around now accepts.
#ifndef ZENK_DOCS_TESTS_DOC_EXAMPLES_H_
#define ZENK_DOCS_TESTS_DOC_EXAMPLES_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zenk::docs {

enum class Library : std::uint8_t {
  kProduct,  // build/<preset>/lib/libzenk_vault.so
  kTesting,  // build/<preset>/testing/lib/libzenk_vault.so (test keys)
  kCore,     // the static call frame with the test keys and a test clock
};

struct Example {
  std::string request;
  std::string reply;
  int line = 0;  // of the request block's opening fence
};
struct Advance {
  std::int64_t seconds = 0;
};
struct SwitchUser {
  std::string name;
};
struct Payload {
  std::string name;
  std::string key;     // file name below testing/keys, without ".key"
  std::string signer;
  std::string key_update;  // name of a kept envelope, or empty
  std::string bytes;
  int line = 0;
};
struct ScratchFile {
  std::string name;
  std::string bytes;
};

using Step = std::variant<Example, Advance, SwitchUser, Payload, ScratchFile>;

struct Session {
  std::string name;
  Library library = Library::kProduct;
  std::uint64_t clock_start = 0;  // kCore only
  int line = 0;
  std::vector<Step> steps;
};

// read_sessions scans a Markdown text for the notation above. A malformed
// directive or block, an example outside a session, a request without its
// reply, a repeated session name or an unknown zv- word is an error naming
// the line.
[[nodiscard]] std::expected<std::vector<Session>, std::string> read_sessions(
    std::string_view markdown);

// Remembered texts of one session.
using Memory = std::function<std::optional<std::string>(std::string_view name)>;

// fill_request replaces the placeholders of `request`; `lookup` answers
// every name (the remembered ones and tmp, totp, totp:next, totp:wrong).
// The texts are written JSON-escaped, as they stand inside strings. An
// unknown name is an error.
[[nodiscard]] std::expected<std::string, std::string> fill_request(std::string_view request,
                                                                   const Memory& lookup);

// match_reply compares `actual` with the reply pattern `expected`; on a
// difference it names the first place ("decision.mode: ...").
[[nodiscard]] std::expected<void, std::string> match_reply(std::string_view expected,
                                                           std::string_view actual);

// match_text compares one string with one string pattern.
[[nodiscard]] bool match_text(std::string_view pattern, std::string_view text);

// remembered_members lists what a matched reply leaves to remember: each
// top-level string member as (name, text), each top-level array of strings
// as ("name[i]", text).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> remembered_members(
    std::string_view reply);

}  // namespace zenk::docs

#endif  // ZENK_DOCS_TESTS_DOC_EXAMPLES_H_
