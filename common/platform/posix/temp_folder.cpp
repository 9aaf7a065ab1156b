#include "common/platform/temp_folder.h"

#include <stdlib.h>

namespace zenk::platform {

std::string temp_folder() {
  const char* value = getenv("TMPDIR");
  std::string folder = value != nullptr && *value != '\0' ? value : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace zenk::platform
