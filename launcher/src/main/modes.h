// The launcher's start-up: the mode dispatch and the normal start.
#ifndef ZENK_LAUNCHER_SRC_MAIN_MODES_H_
#define ZENK_LAUNCHER_SRC_MAIN_MODES_H_

#include <string>
#include <vector>

namespace zenk::launcher {

// run_launcher runs the mode chosen by the first of `arguments` (the command
// line without the program's own name) and returns the process exit code:
//   "--zenk-verify-install"   print the integrity report; 3 with lines, else 0
//   "--zenk-apply-update"     start the update worker; 0 started, 1 not
//   "--zenk-apply-update-run" be the update worker; 0, 1 or 2
//   anything else             the normal start, all arguments for the engine
int run_launcher(const std::vector<std::string>& arguments);

// verify_mode writes each report line and a line feed to standard output.
int verify_mode(const std::string& install_dir);

// normal_start proves the installation, hands a staged update over, or
// starts the engine with the profile and the filtered `user_args`.
int normal_start(const std::string& install_dir, const std::vector<std::string>& user_args);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_MODES_H_
