// The URL parser: the whole input without a base, the part after the first
// line feed against the part before it as the base, and the host parser in
// both its forms. A parsed URL's serialization must parse to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/url/url.h"
#include "fuzz/check.h"

namespace {

void check_serialization(const zenk::url::Url& url) {
  const std::string href = url.href();
  auto again = zenk::url::parse(href);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->href() == href);
  // Every getter must work on whatever the parser made.
  (void)url.origin();
  (void)url.host();
  (void)url.port();
  (void)url.search();
  (void)url.hash();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = zenk::url::parse(text)) check_serialization(*url);
  (void)zenk::url::parse_host(text, false);
  (void)zenk::url::parse_host(text, true);

  // Tabs and line feeds never reach the parser's state machine, so splitting
  // at one loses nothing that the whole-input run does not cover.
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos) {
    auto base = zenk::url::parse(text.substr(0, newline));
    if (base) {
      if (auto url = zenk::url::parse(text.substr(newline + 1), &*base)) check_serialization(*url);
    }
  }
  return 0;
}
