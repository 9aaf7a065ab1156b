// Test support for the URL tests: loading the web-platform-tests data files
// and handing each input to the parser in a heap block of exactly its size,
// so that the sanitizers see any read past its end.
#ifndef ZENK_COMMON_URL_TESTS_WPT_DATA_H_
#define ZENK_COMMON_URL_TESTS_WPT_DATA_H_

#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zenk::url::testing {

// Replaces each "\\uXXXX" escape of an unpaired surrogate in JSON text with
// "\\ufffd". The WPT files hold a few such inputs for JavaScript, whose URL
// API turns them into U+FFFD; the JSON reader refuses them.
inline void replace_lone_surrogate_escapes(std::string& text) {
  const auto surrogate_at = [&](std::size_t i, char lo, char hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const char c2 = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
    const char c3 = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 3])));
    return c2 == 'd' && c3 >= lo && c3 <= hi;
  };
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (surrogate_at(i, '8', 'b') && surrogate_at(i + 6, 'c', 'f')) {
      i += 11;  // a pair
    } else if (surrogate_at(i, '8', 'f')) {
      text.replace(i + 2, 4, "fffd");
      i += 5;
    } else {
      ++i;  // skip the escaped character, which may be a backslash
    }
  }
}

// The parsed JSON of wpt-url/<name>; null when the file cannot be read.
inline nlohmann::json load_wpt_file(const std::string& name) {
  std::ifstream file(std::string(ZENK_TESTDATA_DIR) + "/wpt-url/" + name, std::ios::binary);
  if (!file) return nullptr;
  std::stringstream stream;
  stream << file.rdbuf();
  std::string text = stream.str();
  replace_lone_surrogate_escapes(text);
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// A copy of a string in a heap block of exactly its length (no terminator).
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view s) : size_(s.size()), data_(new char[s.size() ? s.size() : 1]) {
    if (size_ != 0) std::memcpy(data_.get(), s.data(), size_);
  }
  std::string_view view() const noexcept { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

}  // namespace zenk::url::testing

#endif  // ZENK_COMMON_URL_TESTS_WPT_DATA_H_
