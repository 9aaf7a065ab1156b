/*
 * Turns JSON text into a Value tree by recursive descent, with one cursor moving forward over the
 * caller's bytes. parse() rejects a byte-order mark, then hands the text to a Reader, whose
 * read_value() picks a routine from the first character and recurses through arrays and objects. A
 * routine that fails records its error and returns false, and its callers return at once, so the
 * first error met is the one reported and the partial tree is dropped. Repeated names are settled
 * as each object closes, so inner objects are resolved before the one around them.
 */
#include "common/json/reader.h"

#include <algorithm>
#include <limits>

#include "common/codec/utf8.h"
#include "common/platform/utf8_append.h"

namespace zenk::json {
namespace {

// Objects this small are checked for repeated names pairwise; larger ones
// through a sorted index, so a hostile text cannot make the check quadratic.
constexpr std::size_t kPairwiseLimit = 16;

// Good for one document: the cursor is never rewound to the start. It points into the caller's
// text, which must stay alive while reading.
class Reader {
 public:
  Reader(std::string_view text, Duplicates duplicates)
      : p_(text.data()), end_(text.data() + text.size()), duplicates_(duplicates) {}

  std::expected<Value, ParseError> read_document() {
    skip_blanks();
    Value v;
    if (!read_value(v, 0)) return std::unexpected(error_);
    skip_blanks();
    // Leftover text is caught here, including what a shorter valid token leaves behind: "01" reads
    // as the number 0 and then fails on the "1".
    if (p_ != end_) return std::unexpected(ParseError::kSyntax);
    return v;
  }

 private:
  bool fail(ParseError e) {
    error_ = e;
    return false;
  }

  void skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // Compares the remaining length first, so a text cut short such as "nul" is not read past its
  // end. The cursor moves only on a match.
  bool consume(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // `depth` is the number of arrays and objects already open around this value, 0 at the top. A
  // container passes depth + 1 to its own reader, which checks the limit before going further and
  // so bounds the recursion.
  bool read_value(Value& out, int depth) {
    if (p_ == end_) return fail(ParseError::kSyntax);
    switch (*p_) {
      case '{':
        return read_object(out, depth + 1);
      case '[':
        return read_array(out, depth + 1);
      case '"': {
        String s;
        if (!read_string(s)) return false;
        out = Value::adopt_string(std::move(s));
        return true;
      }
      case 't':
        if (!consume("true")) return fail(ParseError::kSyntax);
        out = Value::boolean(true);
        return true;
      case 'f':
        if (!consume("false")) return fail(ParseError::kSyntax);
        out = Value::boolean(false);
        return true;
      case 'n':
        if (!consume("null")) return fail(ParseError::kSyntax);
        out = Value();
        return true;
      // Anything else must be a number; read_number() refuses a character that is neither '-' nor
      // a digit, which also covers the ']' after a trailing comma in "[1,]".
      default:
        return read_number(out);
    }
  }

  bool read_array(Value& out, int depth) {
    if (depth > kMaxDepth) return fail(ParseError::kTooDeep);
    ++p_;  // '['
    out = Value::array();
    // Taken after the assignment above, because it refers to the array now held by `out`.
    Array& items = out.as_array();
    skip_blanks();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_blanks();
      // The element is parsed in place. The nested call fills only this element and does not grow
      // `items`, so the reference from back() stays valid.
      items.emplace_back();
      if (!read_value(items.back(), depth)) return false;
      skip_blanks();
      if (p_ == end_) return fail(ParseError::kSyntax);
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return fail(ParseError::kSyntax);
      ++p_;
    }
  }

  bool read_object(Value& out, int depth) {
    if (depth > kMaxDepth) return fail(ParseError::kTooDeep);
    ++p_;  // '{'
    out = Value::object();
    Object& members = out.as_object();
    skip_blanks();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_blanks();
      // A name is required after a comma too, so "{"a":1,}" fails here.
      if (p_ == end_ || *p_ != '"') return fail(ParseError::kSyntax);
      members.emplace_back();
      if (!read_string(members.back().name)) return false;
      skip_blanks();
      if (p_ == end_ || *p_ != ':') return fail(ParseError::kSyntax);
      ++p_;
      skip_blanks();
      if (!read_value(members.back().value, depth)) return false;
      skip_blanks();
      if (p_ == end_) return fail(ParseError::kSyntax);
      if (*p_ == '}') {
        ++p_;
        return resolve_duplicates(members);
      }
      if (*p_ != ',') return fail(ParseError::kSyntax);
      ++p_;
    }
  }

  // Applies the duplicate policy. Under kLaterWins the surviving member keeps
  // the place of the first occurrence and takes the value of the last.
  bool resolve_duplicates(Object& members) {
    const std::size_t n = members.size();
    std::vector<std::size_t> drop;
    if (n <= kPairwiseLimit) {
      for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          // j rises from 0, so the first match is the earliest occurrence. For a:1, b:2, a:3, i =
          // 2 meets j = 0: slot 0 takes 3 and index 2 is dropped. Only values are moved, which
          // leaves the names intact for later comparisons.
          if (members[j].name == members[i].name) {
            if (duplicates_ == Duplicates::kRefuse) return fail(ParseError::kDuplicate);
            members[j].value = std::move(members[i].value);
            drop.push_back(i);
            break;
          }
        }
      }
    } else {
      std::vector<std::size_t> order(n);
      for (std::size_t i = 0; i < n; ++i) order[i] = i;
      // Stability matters: equal names stay in text order, so the first of a run is the slot to
      // keep and the last holds the winning value.
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::string_view(members[a].name) < std::string_view(members[b].name);
      });
      for (std::size_t k = 1; k < n; ++k) {
        std::size_t first = order[k - 1], next = order[k];
        if (members[first].name != members[next].name) continue;
        if (duplicates_ == Duplicates::kRefuse) return fail(ParseError::kDuplicate);
        // Equal names are adjacent in positional order; carry the value
        // forward to the first occurrence's slot as the run goes on.
        members[first].value = std::move(members[next].value);
        drop.push_back(next);
        // Keeps the surviving slot as the left side of the next comparison. With "a" at 0, 41 and
        // 42, the value of 41 goes to 0, then that of 42 also goes to 0 rather than to the dropped
        // 41.
        order[k] = first;
      }
    }
    if (drop.empty()) return true;
    // The sorted path collects indices in name order, while the compaction below walks them once
    // in ascending order.
    std::sort(drop.begin(), drop.end());
    std::size_t write = 0, d = 0;
    for (std::size_t read = 0; read < n; ++read) {
      if (d < drop.size() && drop[d] == read) {
        ++d;
        continue;
      }
      // Skips moving a member onto itself while nothing has been dropped yet.
      if (write != read) members[write] = std::move(members[read]);
      ++write;
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(write), members.end());
    return true;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool read_hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return fail(ParseError::kSyntax);
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex_digit(p_[i]);
      if (d < 0) return fail(ParseError::kSyntax);
      out = out << 4 | static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // Called with the cursor on the backslash; on success it is left after the whole escape,
  // including both halves of a surrogate pair.
  bool read_escape(String& s) {
    ++p_;  // '\\'
    if (p_ == end_) return fail(ParseError::kSyntax);
    char c = *p_++;
    switch (c) {
      case '"': s.push_back('"'); return true;
      case '\\': s.push_back('\\'); return true;
      case '/': s.push_back('/'); return true;
      case 'b': s.push_back('\b'); return true;
      case 'f': s.push_back('\f'); return true;
      case 'n': s.push_back('\n'); return true;
      case 'r': s.push_back('\r'); return true;
      case 't': s.push_back('\t'); return true;
      case 'u': break;
      default: return fail(ParseError::kSyntax);
    }
    std::uint32_t cp;
    if (!read_hex4(cp)) return false;
    // A low surrogate is valid only as the second half of a pair, which the next branch consumes.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(ParseError::kInvalidUtf8);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail(ParseError::kInvalidUtf8);
      p_ += 2;
      if (!read_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail(ParseError::kInvalidUtf8);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    platform::append_utf8(s, static_cast<char32_t>(cp));
    return true;
  }

  // Appends to `s`, which callers pass in empty. The run below stops at a quote, a backslash, a
  // control character or a non-ASCII byte, and each is handled separately.
  bool read_string(String& s) {
    ++p_;  // opening quote
    for (;;) {
      // Copy the longest run of plain ASCII in one step.
      const char* run = p_;
      while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80 && *p_ != '"' && *p_ != '\\') {
        ++p_;
      }
      s.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return fail(ParseError::kSyntax);
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!read_escape(s)) return false;
      } else if (c < 0x20) {
        return fail(ParseError::kSyntax);
      } else {
        std::size_t n =
            codec::utf8_sequence_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        // A length of 0 means no valid sequence starts here; otherwise its bytes are copied
        // unchanged.
        if (n == 0) return fail(ParseError::kInvalidUtf8);
        s.append(p_, n);
        p_ += n;
      }
    }
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Relies on read_value() having checked that a character is present, since the first one is read
  // without an end test.
  bool read_number(Value& out) {
    const char* start = p_;
    bool negative = false, fraction = false, exponent = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !is_digit(*p_)) return fail(ParseError::kSyntax);
    // A leading zero ends the integer part, so no further digit is taken.
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    const char* int_end = p_;
    if (p_ != end_ && *p_ == '.') {
      fraction = true;
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return fail(ParseError::kSyntax);
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      exponent = true;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return fail(ParseError::kSyntax);
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    Number n;
    // The order decides mixed forms: "1.5E+2" is an exponent, "-1.5" a fraction, and "-0" is
    // negative.
    if (exponent) {
      n.number_class = NumberClass::kExponent;
    } else if (fraction) {
      n.number_class = NumberClass::kFraction;
    } else if (negative) {
      n.number_class = NumberClass::kNegative;
    } else {
      std::uint64_t v = 0;
      bool overflow = false;
      for (const char* q = start; q != int_end; ++q) {
        auto digit = static_cast<std::uint64_t>(*q - '0');
        // Tests before multiplying, so v * 10 + digit cannot wrap. For 18446744073709551616 the
        // last step has v = 1844674407370955161 and a bound of 1844674407370955160, hence
        // overflow; a final 5 raises the bound by one and fits.
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
          break;
        }
        v = v * 10 + digit;
      }
      n.number_class = overflow ? NumberClass::kTooLarge : NumberClass::kUnsigned;
      n.value = overflow ? 0 : v;
    }
    // An unsigned number needs no text: without leading zeros, its value gives back the same
    // digits.
    if (n.number_class != NumberClass::kUnsigned) {
      n.text.assign(start, static_cast<std::size_t>(p_ - start));
    }
    out = Value::number(std::move(n));
    return true;
  }

  const char* p_;
  const char* end_;
  Duplicates duplicates_;
  ParseError error_ = ParseError::kSyntax;
};

}  // namespace

std::expected<Value, ParseError> parse(std::string_view text, Duplicates duplicates) {
  // The size test comes first so that shorter texts are not indexed out of range.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return std::unexpected(ParseError::kByteOrderMark);
  }
  return Reader(text, duplicates).read_document();
}

}  // namespace zenk::json
