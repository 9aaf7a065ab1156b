// The names in a folder, for tests that check what a write left beside its
// target.
#ifndef ZENK_TESTING_CORE_FOLDER_NAMES_H_
#define ZENK_TESTING_CORE_FOLDER_NAMES_H_

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zenk::testing {

// names_in returns the names of every entry of `folder`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_FOLDER_NAMES_H_
