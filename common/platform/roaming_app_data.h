// The user's roaming application-data folder, where programs keep their
// per-user settings.
#ifndef ZENK_COMMON_PLATFORM_ROAMING_APP_DATA_H_
#define ZENK_COMMON_PLATFORM_ROAMING_APP_DATA_H_

#include <optional>
#include <string>

namespace zenk::platform {

// roaming_app_data_folder returns the folder, or nothing when the system
// cannot tell. On Windows: the known folder FOLDERID_RoamingAppData. On
// POSIX: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config
// when $HOME is an absolute path (a relative or empty value is ignored, as
// the XDG base directory rules say).
[[nodiscard]] std::optional<std::string> roaming_app_data_folder();

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_ROAMING_APP_DATA_H_
