// ASCII case folding for the texts that compare without case: host names,
// schemes, hex digests, command-line switches, file-name prefixes. Bytes
// outside A..Z, UTF-8 included, are left as they are.
#ifndef ZENK_COMMON_CODEC_ASCII_CASE_H_
#define ZENK_COMMON_CODEC_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace zenk::codec {

// ascii_lower returns `c` in lower case when it is an ASCII capital letter,
// else `c` itself.
constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ascii_lower returns a copy of `text` with every ASCII capital letter in
// lower case.
std::string ascii_lower(std::string_view text);

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_ASCII_CASE_H_
