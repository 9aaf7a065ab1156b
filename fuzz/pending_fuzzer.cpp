// The launcher's reading of "pending.json": the input is the file, in the
// update folder below a LOCALAPPDATA of the target's own (a fixed folder in
// the build tree, so the seeds can name the installer beside it, which holds
// the bytes the seeds' release announces). Both the normal and the repair
// reading run.
#include <stdlib.h>  // setenv: the harness runs only on the POSIX build host

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "fuzz/check.h"
#include "fuzz/pending_folder.h"
#include "fuzz/scratch_file.h"
#include "launcher/src/main/pending_update.h"
#include "update/trust/version.h"

namespace {

const zenk::fuzz::PendingFolder& folder() {
  static const zenk::fuzz::PendingFolder f = [] {
    zenk::fuzz::PendingFolder made = zenk::fuzz::pending_folder();
    std::filesystem::create_directories(made.update);
    std::filesystem::create_directories(made.install);
    zenk::fuzz::write_file(made.installer, zenk::fuzz::kPendingInstallerBytes);
    if (::setenv("LOCALAPPDATA", made.local.c_str(), 1) != 0) std::abort();
    return made;
  }();
  return f;
}

void read(const zenk::fuzz::PendingFolder& f, std::span<const std::uint8_t> bytes, bool repair) {
  zenk::fuzz::write_file(f.update / "pending.json", bytes);
  const zenk::launcher::PendingOutcome outcome = zenk::launcher::read_pending(f.install, repair);
  if (const auto* update = std::get_if<zenk::launcher::PendingUpdate>(&outcome)) {
    // Only an installer directly in the update folder, of a newer release,
    // that matches its announced size, is ever handed on.
    FUZZ_CHECK(zenk::launcher::installer_in_folder(update->installer, f.update.string()));
    FUZZ_CHECK(zenk::update::parse_version(update->version).has_value());
    FUZZ_CHECK(update->size == zenk::fuzz::kPendingInstallerBytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zenk::fuzz::PendingFolder& f = folder();
  read(f, std::span(data, size), false);
  read(f, std::span(data, size), true);
  return 0;
}
