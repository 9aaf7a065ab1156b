// Names for the new file that replaces an existing one: inside the platform
// layer only.
#ifndef ZENK_COMMON_PLATFORM_REPLACEMENT_NAME_H_
#define ZENK_COMMON_PLATFORM_REPLACEMENT_NAME_H_

#include <string>

namespace zenk::platform::internal {

// replacement_name returns a name in the folder of `path` for the file that
// is written and then renamed over `path`: `path` plus ".new-", the process
// id, "-" and a number that grows with every call in the process, so
// concurrent writers never pick the same name.
std::string replacement_name(const std::string& path);

}  // namespace zenk::platform::internal

#endif  // ZENK_COMMON_PLATFORM_REPLACEMENT_NAME_H_
