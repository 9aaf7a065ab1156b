// Reading and proving a staged update ("pending.json" in the update folder).
#ifndef ZENK_LAUNCHER_SRC_MAIN_PENDING_UPDATE_H_
#define ZENK_LAUNCHER_SRC_MAIN_PENDING_UPDATE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zenk::launcher {

// PendingUpdate is a staged update that passed every check.
struct PendingUpdate {
  std::string installer;  // "path" of pending.json
  std::string version;    // the release's "version", exactly as written
  std::string url;        // the release's "url" (carried, not used)
  std::string sha256;     // the release's "sha256", lower-cased
  std::uint64_t size = 0; // the release's "size"
  std::string fingerprint;  // release_fingerprint of the envelope text
};

// NothingPending: nothing to apply and nothing to report.
struct NothingPending {};

// PendingRefused: pending.json is there but unusable, for `reason`.
struct PendingRefused {
  std::string reason;
};

using PendingOutcome = std::variant<NothingPending, PendingRefused, PendingUpdate>;

// The longest pending.json that is read (1 MiB; a release envelope takes a
// few KiB). A longer one, or a pending.json that is not a regular file, is
// treated as an unreadable one: NothingPending.
inline constexpr std::size_t kPendingMaxBytes = std::size_t{1} << 20;

// Refusal reasons of read_pending's own (the others are UpdateError texts).
inline constexpr std::string_view kPendingNotJson = "pending.json is not JSON";
inline constexpr std::string_view kInstallerOutside = "installer outside the update folder";

// read_pending reads pending.json from update_dir() and proves it: the
// installer must lie directly in the update folder, the envelope must verify
// under owner_keys() with no remembered rotation and carry a "release"
// payload, its version must be newer than the installed one (with `repair`:
// newer than version_predecessor of it), and the installer's length and
// SHA-256 must match. Without LOCALAPPDATA or a readable pending.json the
// result is NothingPending. A release that is not newer (or an invalid
// version) is withdrawn (withdraw_pending) and gives NothingPending; with `repair`, a
// release of the installed version or newer is accepted. Every other failure is PendingRefused with the
// reason ("pending.json is not JSON", "installer outside the update folder",
// or the UpdateError display text).
PendingOutcome read_pending(const std::string& install_dir, bool repair);

// withdraw_pending deletes pending.json and the attempts record that goes
// with it from `update_folder`; failures are ignored.
void withdraw_pending(const std::string& update_folder);

// installer_in_folder is true when `installer` without its last component is
// `folder`, compared component by component ("\" and "/" both separate;
// empty and "." components do not count; a leading separator does, so a
// relative path never equals an absolute one). A path without a last
// component fails.
bool installer_in_folder(std::string_view installer, std::string_view folder);

// version_predecessor returns the greatest version below `version`, or ""
// for 0.0.0 and for a text that is not a version: 1.1.18 gives 1.1.17,
// 1.2.0 gives 1.1.18446744073709551615.
std::string version_predecessor(std::string_view version);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_PENDING_UPDATE_H_
