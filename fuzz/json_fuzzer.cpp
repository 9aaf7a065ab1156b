// The strict JSON reader under both duplicate policies. Whatever it accepts,
// the writer must write as a text that the reader accepts again (with
// repeats refused) and that writes back identically.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json/reader.h"
#include "common/json/writer.h"
#include "fuzz/check.h"

namespace {

using zenk::json::Duplicates;
using zenk::json::MemberOrder;

void round_trip(const zenk::json::Value& value) {
  for (MemberOrder order : {MemberOrder::kAsInserted, MemberOrder::kSorted}) {
    const zenk::json::String text = zenk::json::to_text(value, order);
    auto again = zenk::json::parse(text, Duplicates::kRefuse);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(zenk::json::to_text(*again, order) == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto later_wins = zenk::json::parse(text, Duplicates::kLaterWins);
  auto refused = zenk::json::parse(text, Duplicates::kRefuse);
  // Refusing repeats can only turn an accepted text into a kDuplicate failure.
  if (refused) FUZZ_CHECK(later_wins.has_value());
  if (!refused && later_wins) FUZZ_CHECK(refused.error() == zenk::json::ParseError::kDuplicate);
  if (later_wins) {
    round_trip(*later_wins);
    zenk::json::wipe_strings(*later_wins);
  }
  return 0;
}
