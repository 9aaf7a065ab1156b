// Whether the program runs on the Windows compatibility layer Wine, for
// tests that may touch per-user state there (the prefix is the test run's
// own) but not on a real Windows machine (it is the user's).
#ifndef ZENK_TESTING_CORE_WINE_DETECTION_H_
#define ZENK_TESTING_CORE_WINE_DETECTION_H_

namespace zenk::testing {

// running_under_wine is true on Windows when ntdll.dll exports
// wine_get_version, which only Wine's does; always false on POSIX.
[[nodiscard]] bool running_under_wine() noexcept;

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_WINE_DETECTION_H_
