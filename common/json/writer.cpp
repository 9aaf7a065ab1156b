/*
 * Turns a value tree into compact JSON by one recursive walk that appends to a single output
 * string. write_value chooses by type, passes numbers and strings to their helpers and calls
 * itself for array items and member values, handing the member order down so that it holds at
 * every depth. Both public functions start that walk.
 */
#include "common/json/writer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace zenk::json {
namespace {

void write_string(std::string_view s, String& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = s.data();
  const char* end = s.data() + s.size();
  for (const char* p = run; p != end; ++p) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the 0x20 test.
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Copies the plain bytes gathered since the last escape: for a"b, a goes out here, run moves
    // to b, and the append after the loop writes b.
    out.append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    out.push_back('\\');
    switch (c) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '\b': out.push_back('b'); break;
      case '\f': out.push_back('f'); break;
      case '\n': out.push_back('n'); break;
      case '\r': out.push_back('r'); break;
      case '\t': out.push_back('t'); break;
      default:
        out.append("u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

void write_number(const Number& n, String& out) {
  if (n.number_class != NumberClass::kUnsigned) {
    out.append(n.text);
    return;
  }
  // The largest value, 18446744073709551615, has 20 digits, so to_chars cannot run out of room; it
  // writes no terminating null.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, n.value);
  out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

void write_value(const Value& v, String& out, MemberOrder order) {
  switch (v.type()) {
    case Type::kNull:
      out.append("null");
      return;
    case Type::kBool:
      out.append(v.as_bool() ? "true" : "false");
      return;
    case Type::kNumber:
      write_number(v.as_number(), out);
      return;
    case Type::kString:
      write_string(v.as_string(), out);
      return;
    case Type::kArray: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_value(item, out, order);
      }
      out.push_back(']');
      return;
    }
    case Type::kObject: {
      const Object& members = v.as_object();
      // Sorting pointers leaves the const tree in insertion order and copies no names or values.
      std::vector<const Member*> list;
      list.reserve(members.size());
      for (const Member& m : members) list.push_back(&m);
      if (order == MemberOrder::kSorted) {
        std::sort(list.begin(), list.end(), [](const Member* a, const Member* b) {
          // string_view compares bytes as unsigned, so 0xC3 sorts after Z.
          return std::string_view(a->name) < std::string_view(b->name);
        });
      }
      out.push_back('{');
      bool first = true;
      for (const Member* m : list) {
        if (!first) out.push_back(',');
        first = false;
        write_string(m->name, out);
        out.push_back(':');
        write_value(m->value, out, order);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

void write(const Value& value, String& out, MemberOrder order) {
  write_value(value, out, order);
}

String to_text(const Value& value, MemberOrder order) {
  String out;
  write_value(value, out, order);
  return out;
}

}  // namespace zenk::json
