// The launcher's one way to check its installation, and the one place where
// a shortage met by the check ends the program.
#ifndef ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_
#define ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_

#include <cstdint>
#include <string>

#include "update/integrity/integrity_check.h"

namespace zenk::launcher {

// How the program tells of a shortage that ends it.
enum class ShortageNotice : std::uint8_t {
  kMessage,        // show_error, like every other message of the launcher
  kStandardError,  // the text and a line feed on standard error: for the
                   // verification mode, which never shows a message box
};

// tell_shortages_by sets how end_for_shortage tells of a shortage from now
// on; kMessage until it is called.
void tell_shortages_by(ShortageNotice notice) noexcept;

// end_for_shortage ends the program with the shortage's display text
// ("out of memory", or the OS error text of open files or another
// resource; "out of memory" when even that text cannot be made), told as
// tell_shortages_by set, and exit code 2. A shortage says nothing about the
// installation: nothing is refused, reported or repaired for it.
[[noreturn]] void end_for_shortage(const update::ResourceShortage& shortage) noexcept;

// installation_report proves `install_dir` against its manifest with the
// launcher's own owner key ring; empty means intact. Ends the program
// (end_for_shortage) when the check meets a shortage.
update::IntegrityReport installation_report(const std::string& install_dir);

inline bool installation_intact(const std::string& install_dir) {
  return installation_report(install_dir).empty();
}

// installed_version is the installation's version (update::installed_version).
// Ends the program on a shortage: its callers compare it with a staged
// release, and the built-in version in its place could let an older release
// through as newer, or fail an installed update's confirmation.
std::string installed_version(const std::string& install_dir);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_
