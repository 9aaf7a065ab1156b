// The strict JSON reader (RFC 8259) used for every JSON text the system reads.
#ifndef ZENK_COMMON_JSON_READER_H_
#define ZENK_COMMON_JSON_READER_H_

#include <cstdint>
#include <expected>
#include <string_view>

#include "common/json/value.h"

namespace zenk::json {

// Arrays and objects nest at most this deep; one level more is a failure.
inline constexpr int kMaxDepth = 127;

// What a member name that occurs twice in one object means.
enum class Duplicates : std::uint8_t {
  kLaterWins,  // the later value replaces the earlier one
  kRefuse,     // the text is refused
};

enum class ParseError : std::uint8_t {
  kSyntax,         // not one JSON value surrounded by blanks
  kByteOrderMark,  // the text starts with a UTF-8 byte-order mark
  kInvalidUtf8,    // a string is not valid UTF-8 (or escapes a lone surrogate)
  kTooDeep,        // arrays and objects nest more than kMaxDepth levels
  kDuplicate,      // a repeated member name under Duplicates::kRefuse
};

// Parses `text` as exactly one JSON value, optionally surrounded by spaces,
// tabs, line feeds and carriage returns. The reader keeps no copy of the text
// outside the returned tree's zeroing storage.
std::expected<Value, ParseError> parse(std::string_view text, Duplicates duplicates);

}  // namespace zenk::json

#endif  // ZENK_COMMON_JSON_READER_H_
