// The fixed folders of the pending.json target, shared with the seed
// generator so that seeds can name the installer by its full path.
#ifndef ZENK_FUZZ_PENDING_FOLDER_H_
#define ZENK_FUZZ_PENDING_FOLDER_H_

#include <array>
#include <cstdint>
#include <filesystem>

namespace zenk::fuzz {

struct PendingFolder {
  std::filesystem::path local;      // LOCALAPPDATA
  std::filesystem::path update;     // local/Zenk Browser/Update
  std::filesystem::path installer;  // the staged installer in it
  std::filesystem::path install;    // an empty installation folder
};

// Below ZENK_FUZZ_PENDING_DIR (a folder of the build tree).
inline PendingFolder pending_folder() {
  const std::filesystem::path root = ZENK_FUZZ_PENDING_DIR;
  PendingFolder f;
  f.local = root / "local";
  f.update = f.local / "Zenk Browser" / "Update";
  f.installer = f.update / "zenk-1.2.0.exe";
  f.install = root / "install";
  return f;
}

// The installer's bytes: "test", whose size and SHA-256 the seeds' release
// announcement names.
inline constexpr std::array<std::uint8_t, 4> kPendingInstallerBytes = {'t', 'e', 's', 't'};

}  // namespace zenk::fuzz

#endif  // ZENK_FUZZ_PENDING_FOLDER_H_
