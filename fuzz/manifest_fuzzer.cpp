// The integrity manifest behind its signature. The input is the manifest's
// payload, which the harness signs as "main" with the test main key and
// writes as zenk-integrity.json into a small installation folder of its own
// (two files, one in a subfolder), so every byte reaches the reading of the
// file list, the walk comparison and the installation's version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/json/writer.h"
#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "testing/core/test_keys.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "update/integrity/integrity_check.h"
#include "update/integrity/integrity_walk.h"
#include "update/trust/version.h"

namespace {

const std::filesystem::path& install_folder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path root = zenk::fuzz::scratch_folder() / "install";
    std::filesystem::create_directories(root / "engine");
    constexpr std::string_view kEngine = "engine bytes";
    constexpr std::string_view kLauncher = "launcher bytes";
    zenk::fuzz::write_file(root / "engine" / "zenk.exe",
                           std::span(reinterpret_cast<const std::uint8_t*>(kEngine.data()), kEngine.size()));
    zenk::fuzz::write_file(root / "zenk-browser.exe",
                           std::span(reinterpret_cast<const std::uint8_t*>(kLauncher.data()), kLauncher.size()));
    return root;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zenk::update::OwnerKeys keys = zenk::update::owner_keys();
  const std::filesystem::path& root = install_folder();
  auto envelope = zenk::sign::make_envelope(zenk::update::testing::test_keys().main, "main", std::span(data, size));
  if (!envelope) std::abort();
  const zenk::json::String text = zenk::json::to_text(*envelope, zenk::json::MemberOrder::kAsInserted);
  zenk::fuzz::write_file(root / std::string(zenk::update::kManifestName),
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));

  // Whatever the manifest holds, the check gives a report, never a shortage.
  const auto report = zenk::update::verify_install(root.string(), keys);
  FUZZ_CHECK(report.has_value());
  (void)zenk::update::integrity_failure_text(*report);
  // The installed version is always a version, never below the built-in one.
  const auto version = zenk::update::installed_version(root.string());
  FUZZ_CHECK(version.has_value());
  FUZZ_CHECK(zenk::update::parse_version(*version).has_value());
  FUZZ_CHECK(!zenk::update::version_newer(zenk::update::built_in_version(), *version));
  return 0;
}
