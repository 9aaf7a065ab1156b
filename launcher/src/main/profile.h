// The profile folder and whether a running engine holds it.
#ifndef ZENK_LAUNCHER_SRC_MAIN_PROFILE_H_
#define ZENK_LAUNCHER_SRC_MAIN_PROFILE_H_

#include <optional>
#include <string>

namespace zenk::launcher {

// profile_dir returns ZENK_PROFILE unchanged when it is set, else
// LOCALAPPDATA joined with "ZenkBrowser" and "Profile" when that is set,
// else nothing. Nothing is checked or created.
std::optional<std::string> profile_dir();

// profile_in_use is true when a running engine holds the "parent.lock" of
// `profile`; false when the file does not exist.
bool profile_in_use(const std::string& profile);

// update_dir returns LOCALAPPDATA joined with "Zenk Browser" and "Update", or
// nothing when LOCALAPPDATA is not set. It is never created here.
std::optional<std::string> update_dir();

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_PROFILE_H_
