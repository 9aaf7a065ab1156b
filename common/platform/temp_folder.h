// The user's folder for temporary files.
#ifndef ZENK_COMMON_PLATFORM_TEMP_FOLDER_H_
#define ZENK_COMMON_PLATFORM_TEMP_FOLDER_H_

#include <string>

namespace zenk::platform {

// temp_folder returns the temp folder: GetTempPath2W where the system has
// it, else GetTempPathW, on Windows; $TMPDIR when set and not empty, else
// "/tmp", on POSIX. The result has no trailing separator (except a root).
std::string temp_folder();

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_TEMP_FOLDER_H_
