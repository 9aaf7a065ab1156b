/*
 * Lower-cases a copy of the text byte by byte, keeping its length.
 */
#include "common/codec/ascii_case.h"

namespace zenk::codec {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace zenk::codec
