// Lower-casing path texts for the case-insensitive comparison of process
// image paths.
#ifndef ZENK_LAUNCHER_SRC_MAIN_LOWER_CASE_H_
#define ZENK_LAUNCHER_SRC_MAIN_LOWER_CASE_H_

#include <string>
#include <string_view>

namespace zenk::launcher {

// lower_case returns `text` (UTF-8) with upper-case letters mapped to lower
// case: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, the scripts of
// the folder names an installation meets in practice; other characters stay
// as they are. A byte that is not part of valid UTF-8 becomes U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_LOWER_CASE_H_
