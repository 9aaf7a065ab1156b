// Finding the browser engine and the arguments it is started with.
#ifndef ZENK_LAUNCHER_SRC_MAIN_ENGINE_H_
#define ZENK_LAUNCHER_SRC_MAIN_ENGINE_H_

#include <optional>
#include <string>
#include <vector>

namespace zenk::launcher {

// installation_folder is the folder that holds the running launcher, or "."
// when its path cannot be obtained or has no folder part.
std::string installation_folder();

// resolve_engine returns the engine to start: the value of ZENK_ENGINE when
// that variable is set (whatever its value) and names an existing file that
// is not a folder, else nothing, without trying the defaults; without the
// variable, the first of "zenk.exe" and "quorvex.exe" in the engine folder of
// `install_dir` that is an existing file, else nothing.
std::optional<std::string> resolve_engine(const std::string& install_dir);

// engine_missing_message is the message for a missing engine; it always
// names the default engine path of `install_dir`.
std::string engine_missing_message(const std::string& install_dir);

// filter_engine_args returns the user arguments passed on to the engine: in
// order, without those whose key (ASCII lower-cased, leading "-" removed) is
// "p" or "profile" together with the argument after each, and without those
// whose key is "profilemanager". The launcher's own "-profile" comes first.
std::vector<std::string> filter_engine_args(const std::vector<std::string>& user_args);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_ENGINE_H_
