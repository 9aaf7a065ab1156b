#include "launcher/src/main/install_check.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "common/platform/show_error.h"
#include "common/platform/standard_streams.h"
#include "launcher/src/main/launcher_names.h"
#include "update/trust/owner_keys.h"

namespace zenk::launcher {
namespace {

std::atomic<ShortageNotice> g_notice{ShortageNotice::kMessage};

constexpr std::string_view kOutOfMemory = "out of memory";

}  // namespace

void tell_shortages_by(ShortageNotice notice) noexcept { g_notice.store(notice); }

void end_for_shortage(const update::ResourceShortage& shortage) noexcept {
  // Several hashing threads may run out at once: the first tells and ends
  // the program, the others wait for that.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::string text;
  try {
    text = shortage.display_text();
  } catch (...) {
    // Only memory can run out here, and that has a text of its own.
  }
  const std::string_view shown = text.empty() ? kOutOfMemory : std::string_view(text);
  switch (g_notice.load()) {
    case ShortageNotice::kMessage:
      platform::show_error(kCaption, shown);
      break;
    case ShortageNotice::kStandardError:
      // One write, so that the line is not split when memory is short.
      try {
        platform::write_standard_error(std::string(shown) + '\n');
      } catch (...) {
        platform::write_standard_error(kOutOfMemory);
        platform::write_standard_error("\n");
      }
      break;
  }
  // No destructor runs: the hashing pool's threads and the check's own
  // state may be anywhere.
  std::_Exit(kExitNoEngineOrProfile);
}

update::IntegrityReport installation_report(const std::string& install_dir) {
  auto outcome = update::verify_install(install_dir, update::owner_keys());
  if (!outcome) end_for_shortage(outcome.error());
  return std::move(*outcome);
}

std::string installed_version(const std::string& install_dir) {
  auto version = update::installed_version(install_dir);
  if (!version) end_for_shortage(version.error());
  return std::move(*version);
}

}  // namespace zenk::launcher
