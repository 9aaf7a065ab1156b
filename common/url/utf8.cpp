// The Encoding standard's UTF-8 decoder output for ill-formed input: one
// U+FFFD per maximal subpart.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/codec/utf8.h"
#include "common/url/internal.h"

namespace zenk::url::internal {

std::string replace_invalid_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + 8);
  for (std::size_t i = 0; i < in.size();) {
    const std::string_view rest = in.substr(i);
    const std::size_t n = codec::utf8_sequence_length(rest);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      i += codec::utf8_maximal_subpart(rest);
    } else {
      out.append(rest.substr(0, n));
      i += n;
    }
  }
  return out;
}

}  // namespace zenk::url::internal
