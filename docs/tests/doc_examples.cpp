/*
 * Turns the example notation of a Markdown text into sessions of ordered steps, and checks JSON
 * replies against patterns. read_sessions hands the text to a Scanner, which goes line by line,
 * gathers fenced blocks, holds a request until its reply comes and stops at the first error.
 * fill_request puts looked-up texts into a request. match_reply parses both sides and walks them
 * together in compare, which passes strings to match_text; that cuts the pattern into tokens and
 * tries them with backtracking. remembered_members lists the texts of a reply under the names that
 * later placeholders can use.
 */
#include "docs/tests/doc_examples.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "common/json/reader.h"
#include "common/json/value.h"

namespace zenk::docs {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026 "…"
constexpr std::string_view kFence = "```";

// Returns a view into `text`, empty for a blank line. "\r" counts as blank so that lines ending in
// CR LF still compare equal to a fence or end in "-->".
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Blanks at the end of the text leave start == i, and this test keeps them from adding an
    // empty word.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

bool is_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// Reads a whole decimal number: trailing characters as in "12s", an empty text and a value outside
// 64 bits give nullopt.
std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes "-" but not "+", so the plus sign is dropped first. `end` stays right because
  // the prefix is cut from the front.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// --- the Markdown scanner ---------------------------------------------------

class Scanner {
 public:
  // Meant for one run per Scanner: the sessions are moved out at the end and the state is not
  // reset.
  std::expected<std::vector<Session>, std::string> run(std::string_view markdown) {
    std::size_t pos = 0;
    int line_number = 0;
    while (pos <= markdown.size() && error_.empty()) {
      // The last line may have no line break; find then gives npos, which min turns into the end
      // of the text.
      const std::size_t end = std::min(markdown.find('\n', pos), markdown.size());
      const std::string_view line = markdown.substr(pos, end - pos);
      ++line_number;
      on_line(line, line_number);
      if (end == markdown.size()) break;
      pos = end + 1;
    }
    // An open fence is reported before a waiting request, since the reply may sit inside the block
    // that was not closed.
    if (error_.empty() && fence_open_) fail(fence_line_, "code block never closed");
    if (error_.empty() && pending_) fail(pending_->line, "request without its reply");
    if (!error_.empty()) return std::unexpected(error_);
    return std::move(sessions_);
  }

 private:
  // Keeps the first error and drops later ones. A non-empty error_ also ends the loop in run(), so
  // callers can return at once and leave their state half changed.
  void fail(int line, std::string_view what) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + std::string(what);
  }

  // Inside a fence everything up to the closing line is content, directives included. That is why
  // blocks without a zv- word are tracked too, though their lines are not kept.
  void on_line(std::string_view raw, int line) {
    const std::string_view text = trim(raw);
    if (fence_open_) {
      if (text == kFence) {
        close_block();
      } else if (collect_) {
        // The raw line is stored, not the trimmed one, so indentation and trailing spaces reach
        // the example. Just the "\r" of a CR LF ending is cut.
        body_.emplace_back(raw.ends_with('\r') ? raw.substr(0, raw.size() - 1) : raw);
      }
      return;
    }
    if (text.starts_with(kFence)) {
      open_block(text.substr(kFence.size()), line);
      return;
    }
    if (text.starts_with("<!-- zv-")) directive(text, line);
  }

  void open_block(std::string_view info, int line) {
    fence_open_ = true;
    fence_line_ = line;
    body_.clear();
    info_ = words(info);
    collect_ = false;
    for (std::size_t i = 0; i < info_.size(); ++i) {
      if (!info_[i].starts_with("zv-")) continue;
      // The zv- word must be the second one: "```json zv-reply" gives info_ = {"json",
      // "zv-reply"}. A zv- word further on, even as an argument, is refused too.
      if (i != 1) return fail(line, "a zv- block names its language first: ```json zv-...");
      collect_ = true;
    }
  }

  // The pointer goes into sessions_ and holds until the next session is added. Steps go to the
  // newest session, so an earlier one no longer grows.
  Session* session(int line) {
    if (sessions_.empty()) {
      fail(line, "example outside a session");
      return nullptr;
    }
    return &sessions_.back();
  }

  void close_block() {
    fence_open_ = false;
    if (!collect_) return;
    // Errors name the opening fence, not the closing one where this runs.
    const int line = fence_line_;
    const std::string& kind = info_[1];
    // Safe to skip two words: collect_ is set only when info_[1] exists.
    const std::vector<std::string> args(info_.begin() + 2, info_.end());
    std::string joined;
    for (std::size_t i = 0; i < body_.size(); ++i) {
      // Line breaks go between lines, so the last one has none: lines "a" and "b" give "a\nb". The
      // zv-file branch builds its own bytes instead.
      if (i > 0) joined += '\n';
      joined += body_[i];
    }
    Session* s = session(line);
    if (s == nullptr) return;
    if (kind == "zv-request") {
      if (!args.empty()) return fail(line, "zv-request takes no arguments");
      if (pending_) return fail(pending_->line, "request without its reply");
      // The request becomes a step when its reply arrives. Until then another request, a payload,
      // a file or a directive is an error that names this request's line.
      pending_ = Example{joined, "", line};
    } else if (kind == "zv-reply") {
      if (!args.empty()) return fail(line, "zv-reply takes no arguments");
      if (!pending_) return fail(line, "reply without a request");
      pending_->reply = joined;
      s->steps.emplace_back(std::move(*pending_));
      // Moving the value out leaves the optional set, so without the reset the next request would
      // be refused as unanswered.
      pending_.reset();
    } else if (kind == "zv-payload") {
      if (args.size() < 3 || args.size() > 4) {
        return fail(line, "zv-payload NAME KEY SIGNER [KEY_UPDATE]");
      }
      if (pending_) return fail(pending_->line, "request without its reply");
      s->steps.emplace_back(
          Payload{args[0], args[1], args[2], args.size() == 4 ? args[3] : "", joined, line});
    } else if (kind == "zv-file") {
      if (args.size() != 1 || !is_name(args[0])) return fail(line, "zv-file NAME");
      if (pending_) return fail(pending_->line, "request without its reply");
      std::string bytes;
      // Each line gets its line feed, the last included: "a" and "b" give "a\nb\n", and a block
      // without lines gives an empty file.
      for (const std::string& l : body_) bytes += l + "\n";
      s->steps.emplace_back(ScratchFile{args[0], bytes});
    } else {
      fail(line, "unknown block " + kind);
    }
  }

  void directive(std::string_view text, int line) {
    if (!text.ends_with("-->")) return fail(line, "a zv- directive ends on its own line with -->");
    // Cuts "<!--" (4 characters) in front and "-->" (3) behind. "<!-- zv-user bob -->" has 20
    // characters, so 13 remain and split into "zv-user" and "bob".
    const std::vector<std::string> w = words(text.substr(4, text.size() - 7));
    // Checked before the kind is looked at, so a request cannot wait across a directive, nor be
    // answered in the next session.
    if (pending_) return fail(pending_->line, "request without its reply");
    const std::string& kind = w[0];
    if (kind == "zv-session") {
      if (w.size() < 2) return fail(line, "zv-session NAME [library=...] [clock=...] [after=...]");
      Session s;
      s.name = w[1];
      s.line = line;
      // Narrower than is_name: "-" and "." are refused for sessions but pass for files and users.
      if (!is_name(s.name) || s.name.find_first_of("-.") != std::string::npos) {
        return fail(line, "a session name is letters, digits and _");
      }
      for (const auto& other : sessions_) {
        if (other.name == s.name) return fail(line, "session " + s.name + " named twice");
      }
      bool library_given = false;
      bool clock_given = false;
      const Session* before = nullptr;
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i].starts_with("after=")) {
          const std::string_view name = std::string_view(w[i]).substr(6);
          // The new session is not in sessions_ yet, so after= with its own name finds nothing and
          // fails.
          for (const auto& other : sessions_) {
            if (other.name == name) before = &other;
          }
          if (before == nullptr) return fail(line, "after= names no session above");
        } else if (w[i] == "library=product" || w[i] == "library=testing") {
          s.library = w[i] == "library=product" ? Library::kProduct : Library::kTesting;
          library_given = true;
        } else if (w[i].starts_with("clock=")) {
          const auto start = integer(std::string_view(w[i]).substr(6));
          // integer() accepts a minus sign, but clock_start is unsigned, so a negative start has
          // to be refused before the cast. 0 is allowed.
          if (!start || *start < 0) return fail(line, "clock= takes a Unix time");
          clock_given = true;
          s.clock_start = static_cast<std::uint64_t>(*start);
        } else {
          return fail(line, "unknown session setting " + w[i]);
        }
      }
      // Tested after the loop so that the order in which the settings are written does not matter.
      if (library_given && clock_given) {
        return fail(line, "a clock= session always runs on the test keys; drop library=");
      }
      if (clock_given) s.library = Library::kCore;
      if (before != nullptr) {
        // A continued session replays the earlier one's steps first, in the
        // same surroundings.
        if (library_given || clock_given) {
          return fail(line, "a session that continues another takes its library and clock");
        }
        s.library = before->library;
        s.clock_start = before->clock_start;
        // The copy is complete, since the earlier session can gain no more steps. It includes
        // steps which that session itself took over, so chains of after= work.
        s.steps = before->steps;
      }
      // This may move the elements of sessions_, after which `before` would dangle; it must stay
      // behind the last use of that pointer.
      sessions_.push_back(std::move(s));
    } else if (kind == "zv-advance") {
      Session* s = session(line);
      if (s == nullptr) return;
      // A wrong word count and a bad number end in the same message. Negative seconds pass and
      // move the clock back.
      const auto seconds = w.size() == 2 ? integer(w[1]) : std::nullopt;
      if (!seconds) return fail(line, "zv-advance SECONDS");
      if (s->library != Library::kCore) return fail(line, "zv-advance needs a clock= session");
      s->steps.emplace_back(Advance{*seconds});
    } else if (kind == "zv-user") {
      Session* s = session(line);
      if (s == nullptr) return;
      if (w.size() != 2 || !is_name(w[1])) return fail(line, "zv-user NAME");
      s->steps.emplace_back(SwitchUser{w[1]});
    } else {
      fail(line, "unknown directive " + kind);
    }
  }

  std::vector<Session> sessions_;
  // The request that waits for its reply; at most one at a time.
  std::optional<Example> pending_;
  bool fence_open_ = false;
  // True while the open block carries a zv- word, so its lines are kept and close_block() acts on
  // them.
  bool collect_ = false;
  int fence_line_ = 0;
  std::vector<std::string> info_;
  std::vector<std::string> body_;
  // Empty means no error so far.
  std::string error_;
};

// --- string patterns ----------------------------------------------------------

enum class Shape : std::uint8_t { kAny, kFile, kState, kBlob, kBase64, kSecret, kCode };

// A piece of a string pattern. A literal uses text, a wildcard uses shape; the other field keeps
// its default.
struct Token {
  bool literal = true;
  std::string text;  // literal text
  Shape shape = Shape::kAny;
};

// An unknown name gives nullopt, so tokens_of() keeps "<other>" as ordinary text. kAny has no name
// here; it is written as the ellipsis.
std::optional<Shape> shape_named(std::string_view name) {
  if (name == "file") return Shape::kFile;
  if (name == "state") return Shape::kState;
  if (name == "blob") return Shape::kBlob;
  if (name == "base64") return Shape::kBase64;
  if (name == "secret") return Shape::kSecret;
  if (name == "code") return Shape::kCode;
  return std::nullopt;
}

// "id <blob>…" becomes the literal "id ", a kBlob wildcard and a kAny wildcard.
std::vector<Token> tokens_of(std::string_view pattern) {
  std::vector<Token> out;
  // Joins neighbouring literals, so two of them never stand side by side. The text comes in byte
  // by byte, and the joining also puts multi-byte characters together again.
  auto add_literal = [&](std::string_view text) {
    if (text.empty()) return;
    if (!out.empty() && out.back().literal) {
      out.back().text += text;
    } else {
      out.push_back(Token{true, std::string(text), Shape::kAny});
    }
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern.substr(i).starts_with(kEllipsis)) {
      out.push_back(Token{false, {}, Shape::kAny});
      i += kEllipsis.size();
      continue;
    }
    if (pattern[i] == '<') {
      const std::size_t close = pattern.find('>', i);
      if (close != std::string_view::npos) {
        if (auto shape = shape_named(pattern.substr(i + 1, close - i - 1))) {
          out.push_back(Token{false, {}, *shape});
          i = close + 1;
          continue;
        }
      }
    }
    add_literal(pattern.substr(i, 1));
    ++i;
  }
  return out;
}

// An empty text fails, so the shapes built on this need at least one character.
bool all_of_set(std::string_view text, std::string_view set) {
  return !text.empty() && text.find_first_not_of(set) == std::string_view::npos;
}

constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_base64(std::string_view text) {
  // Counts the "=" at the end: for "AB==" the last other character is at 1, so pad is 4 - 2 = 2.
  // For "====" find gives npos, npos + 1 wraps to 0, and pad is 4, which is refused below.
  const std::size_t pad = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
  const std::string_view body = text.substr(0, text.size() - pad);
  return pad <= 2 && text.size() % 4 == 0 && all_of_set(body, kBase64);
}

bool is_recovery_code(std::string_view text) {
  // Five groups of five Base32 characters and one of one, joined with "-".
  if (text.size() != 31) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The hyphens stand at 5, 11, 17, 23 and 29, which leaves index 30 for the single last
    // character. 25 + 1 + 5 hyphens make the 31 above.
    const bool hyphen = i % 6 == 5;
    if (hyphen ? text[i] != '-' : kBase32.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

std::optional<json::Value> json_object(std::string_view text) {
  // Text with a repeated member name is refused, as it is for the replies themselves.
  auto value = json::parse(text, json::Duplicates::kRefuse);
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

bool has_shape(Shape shape, std::string_view text) {
  switch (shape) {
    case Shape::kAny: return true;
    case Shape::kBlob: return all_of_set(text, kBase64Url);
    case Shape::kBase64: return is_base64(text);
    case Shape::kSecret: return all_of_set(text, kBase32);
    case Shape::kCode: return is_recovery_code(text);
    case Shape::kFile: {
      // `file` must stay a named local: `format` points into the value it holds. Text that is not
      // a JSON object gives a null pointer and so no match.
      const auto file = json_object(text);
      const json::Value* format = file ? file->find("format") : nullptr;
      return format != nullptr && format->is_string() && format->as_string() == "zenk-vault";
    }
    case Shape::kState: {
      const auto state = json_object(text);
      const json::Value* d = state ? state->find("d") : nullptr;
      const json::Value* s = state ? state->find("s") : nullptr;
      return d != nullptr && d->is_string() && s != nullptr && s->is_object();
    }
  }
  return false;
}

// Matches tokens from index t on against the whole of `text`, shortest wildcard first, and goes
// back to a longer one when the rest fails. With "a…c" and "abcbc", the wildcard first takes "b",
// but "bc" is left over; it then takes "bcb" and the last "c" fits.
bool match_from(const std::vector<Token>& tokens, std::size_t t, std::string_view text) {
  if (t == tokens.size()) return text.empty();
  const Token& token = tokens[t];
  if (token.literal) {
    return text.starts_with(token.text) && match_from(tokens, t + 1, text.substr(token.text.size()));
  }
  // The ellipsis may stand for nothing; a typed placeholder needs at least one character.
  const std::size_t least = token.shape == Shape::kAny ? 0 : 1;
  // A wildcard at the end takes the rest; one before a literal may end only
  // where that literal occurs.
  if (t + 1 == tokens.size()) return text.size() >= least && has_shape(token.shape, text);
  const Token& next = tokens[t + 1];
  for (std::size_t end = least; end <= text.size(); ++end) {
    if (next.literal) {
      // Jumps to the next place where the literal occurs instead of trying each length. The loop's
      // ++end then steps past that place for the next try.
      end = text.find(next.text, end);
      if (end == std::string_view::npos) return false;
    }
    if (has_shape(token.shape, text.substr(0, end)) && match_from(tokens, t + 1, text.substr(end))) {
      return true;
    }
  }
  return false;
}

// --- reply comparison -----------------------------------------------------------

std::string_view type_name(json::Type type) {
  switch (type) {
    case json::Type::kNull: return "null";
    case json::Type::kBool: return "a boolean";
    case json::Type::kNumber: return "a number";
    case json::Type::kString: return "a string";
    case json::Type::kArray: return "an array";
    case json::Type::kObject: return "an object";
  }
  return "?";
}

std::string shown(std::string_view text) {
  // Counted in bytes. Longer text is cut, and the dots after the closing quote show it.
  constexpr std::size_t kLimit = 160;
  std::string out = "\"" + std::string(text.substr(0, kLimit)) + "\"";
  if (text.size() > kLimit) out += "...";
  return out;
}

std::string names_of(const json::Object& object) {
  std::string out = "[";
  for (const json::Member& m : object) {
    if (out.size() > 1) out += ",";
    out += std::string(m.name);
  }
  return out + "]";
}

// Walks both values in step and returns the first difference. `path` is empty at the top, where
// messages say "reply", and grows to forms such as "decision.mode" or "codes[2]".
std::expected<void, std::string> compare(const json::Value& expected, const json::Value& actual,
                                         const std::string& path) {
  const std::string where = path.empty() ? "reply" : path;
  // Must come first: the cases below read both values with the accessor for the expected type.
  if (expected.type() != actual.type()) {
    return std::unexpected(where + ": expected " + std::string(type_name(expected.type())) +
                           ", got " + std::string(type_name(actual.type())));
  }
  switch (expected.type()) {
    case json::Type::kNull: return {};
    case json::Type::kBool:
      if (expected.as_bool() == actual.as_bool()) return {};
      return std::unexpected(where + ": expected " + (expected.as_bool() ? "true" : "false"));
    case json::Type::kNumber: {
      const json::Number& e = expected.as_number();
      const json::Number& a = actual.as_number();
      // Unsigned numbers compare by value, the others by their text, so two spellings of one such
      // number differ.
      const bool equal = e.number_class == a.number_class &&
                         (e.number_class == json::NumberClass::kUnsigned ? e.value == a.value
                                                                          : e.text == a.text);
      if (equal) return {};
      const auto text = [](const json::Number& n) {
        return n.number_class == json::NumberClass::kUnsigned ? std::to_string(n.value)
                                                              : std::string(n.text);
      };
      return std::unexpected(where + ": expected " + text(e) + ", got " + text(a));
    }
    case json::Type::kString:
      // Patterns count in string values alone. Member names are compared literally below.
      if (match_text(expected.as_string(), actual.as_string())) return {};
      return std::unexpected(where + ": expected " + shown(expected.as_string()) + ", got " +
                             shown(actual.as_string()));
    case json::Type::kArray: {
      const json::Array& e = expected.as_array();
      const json::Array& a = actual.as_array();
      if (e.size() != a.size()) {
        return std::unexpected(where + ": expected " + std::to_string(e.size()) +
                               " elements, got " + std::to_string(a.size()));
      }
      for (std::size_t i = 0; i < e.size(); ++i) {
        // Indexes in the path start at 1, like the names made by remembered_members().
        if (auto r = compare(e[i], a[i], where + "[" + std::to_string(i + 1) + "]"); !r) return r;
      }
      return {};
    }
    case json::Type::kObject: {
      const json::Object& e = expected.as_object();
      const json::Object& a = actual.as_object();
      // Order matters, not just the set of names. The size test comes first and keeps a[i] in
      // range in the loop.
      bool same_names = e.size() == a.size();
      for (std::size_t i = 0; same_names && i < e.size(); ++i) same_names = e[i].name == a[i].name;
      if (!same_names) {
        return std::unexpected(where + ": expected the members " + names_of(e) + ", got " +
                               names_of(a));
      }
      for (std::size_t i = 0; i < e.size(); ++i) {
        const std::string inner = (path.empty() ? "" : path + ".") + std::string(e[i].name);
        if (auto r = compare(e[i].value, a[i].value, inner); !r) return r;
      }
      return {};
    }
  }
  return {};
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20.
    // The cast keeps UTF-8 text out of that branch.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

// Decides whether "<...>" is a placeholder or plain text. Capitals, blanks and quotes are outside
// the set, so a stray "<" in a request does not count as one.
bool is_placeholder_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

}  // namespace

std::expected<std::vector<Session>, std::string> read_sessions(std::string_view markdown) {
  return Scanner().run(markdown);
}

// Copies the request and swaps in the looked-up texts. Inserted text is not scanned again, so a
// value that itself contains "<tmp>" stays as it is.
std::expected<std::string, std::string> fill_request(std::string_view request,
                                                     const Memory& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < request.size()) {
    const std::size_t open = request.find('<', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = request.find('>', open);
    out += request.substr(i, open - i);
    if (close == std::string_view::npos || !is_placeholder_name(request.substr(open + 1, close - open - 1))) {
      out += '<';
      // Continues right after this "<", not after the ">". In "1 < <tmp>" the first "<" pairs with
      // the final ">" and is no name, but <tmp> is still found.
      i = open + 1;
      continue;
    }
    const std::string_view name = request.substr(open + 1, close - open - 1);
    const std::optional<std::string> value = lookup(name);
    if (!value) return std::unexpected("nothing is known as <" + std::string(name) + "> here");
    append_escaped(out, *value);
    i = close + 1;
  }
  // Copies what follows the last placeholder. If the request ends with one, i equals its size and
  // substr gives "".
  out += request.substr(std::min(i, request.size()));
  return out;
}

// The pattern must cover the whole text; a match in the middle is not enough.
bool match_text(std::string_view pattern, std::string_view text) {
  return match_from(tokens_of(pattern), 0, text);
}

std::expected<void, std::string> match_reply(std::string_view expected, std::string_view actual) {
  // Both parsed values stay alive here while compare() works on references into them. The separate
  // messages tell which side is not JSON.
  auto e = json::parse(expected, json::Duplicates::kRefuse);
  if (!e) return std::unexpected("the documented reply is not JSON");
  auto a = json::parse(actual, json::Duplicates::kRefuse);
  if (!a) return std::unexpected("the reply is not JSON");
  return compare(*e, *a, "");
}

// Text that is not a JSON object gives an empty list, not an error. Numbers, booleans, null and
// nested objects are passed over.
std::vector<std::pair<std::string, std::string>> remembered_members(std::string_view reply) {
  std::vector<std::pair<std::string, std::string>> out;
  auto value = json::parse(reply, json::Duplicates::kRefuse);
  if (!value || !value->is_object()) return out;
  for (const json::Member& m : value->as_object()) {
    const std::string name(m.name);
    if (m.value.is_string()) out.emplace_back(name, std::string(m.value.as_string()));
    if (!m.value.is_array()) continue;
    const json::Array& items = m.value.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Other elements are skipped but still counted: "k": ["x", 5, "y"] gives "k[1]" and "k[3]".
      if (items[i].is_string()) {
        out.emplace_back(name + "[" + std::to_string(i + 1) + "]",
                         std::string(items[i].as_string()));
      }
    }
  }
  return out;
}

}  // namespace zenk::docs
