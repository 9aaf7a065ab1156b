// The compact JSON writer: no blanks between tokens; only the quotation mark,
// the backslash and characters below U+0020 are escaped, every other
// character is written as its UTF-8 bytes.
#ifndef ZENK_COMMON_JSON_WRITER_H_
#define ZENK_COMMON_JSON_WRITER_H_

#include <cstdint>

#include "common/json/value.h"

namespace zenk::json {

enum class MemberOrder : std::uint8_t {
  kSorted,      // ascending byte order of the names (every reply)
  kAsInserted,  // the order the members were added (stored records whose
                // member order is fixed by their format)
};

// Appends the text of `value` to `out`.
void write(const Value& value, String& out, MemberOrder order = MemberOrder::kSorted);

// The text of `value`.
String to_text(const Value& value, MemberOrder order = MemberOrder::kSorted);

}  // namespace zenk::json

#endif  // ZENK_COMMON_JSON_WRITER_H_
