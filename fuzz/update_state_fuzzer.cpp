// The update state: the sealed text through open_update_state with the
// fixtures' device key provider (which also sealed the seeds, so mutations
// of a seed reach the opening), the state record behind the seal read
// directly from the input as JSON, and the choice among stored copies (the
// input's lines).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/json/reader.h"
#include "fuzz/check.h"
#include "fuzz/fixtures.h"
#include "vault/src/update/sealed_state.h"
#include "vault/src/update/update_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zenk::testing::FakeDeviceKeyProvider provider;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)zenk::update::open_update_state(text, provider);

  if (auto value = zenk::json::parse(text, zenk::json::Duplicates::kRefuse)) {
    // A record that reads must write as one that reads back the same.
    if (auto state = zenk::update::state_from_json(*value)) {
      auto again = zenk::update::state_from_json(zenk::update::state_to_json(*state));
      FUZZ_CHECK(again.has_value() && *again == *state);
    }
  }

  std::vector<std::string_view> copies;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    copies.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const zenk::update::LoadedState loaded =
      zenk::update::choose_state(copies, zenk::fuzz::kFixedNow, provider);
  if (loaded.status == zenk::update::LoadStatus::kOk) FUZZ_CHECK(!copies.empty());
  return 0;
}
