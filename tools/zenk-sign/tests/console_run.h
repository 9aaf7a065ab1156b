// A program run on a console of its own that the test shares, as a shell
// shares its console with the command it runs: the test sees the console's
// input mode and its screen, types on its keyboard and presses Ctrl-C
// there, and the console outlives the program. Windows only.
//
// Every wait is bounded by kGenerousWait, so a program that never answers
// fails the test instead of hanging it.
#ifndef ZENK_TOOLS_ZENK_SIGN_TESTS_CONSOLE_RUN_H_
#define ZENK_TOOLS_ZENK_SIGN_TESTS_CONSOLE_RUN_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/win32/unique_handle.h"

namespace zenk::sign::testing {

struct ConsoleRunOptions {
  std::string working_folder;
  // The program's standard output and error go to these files, so the
  // console shows only what it writes to the console itself.
  std::string output_file;
  std::string error_file;
};

class ConsoleRun {
 public:
  // Starts `program` with `arguments` (its own name not among them) on a
  // new console and attaches the test to it, leaving the console it had.
  // started() is false when either failed.
  ConsoleRun(const std::string& program, const std::vector<std::string>& arguments,
             const ConsoleRunOptions& options);
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;
  // Ends the program if it still runs and leaves its console.
  ~ConsoleRun();

  bool started() const noexcept { return attached_; }

  // The console's screen: its rows without their trailing blanks, each
  // ended by a line feed, without the empty rows at the bottom.
  std::string screen() const;

  // shows waits until the screen holds `text`.
  [[nodiscard]] bool shows(std::string_view text) const;

  // type puts `keys` into the console's input as key presses; '\r' is the
  // Enter key.
  [[nodiscard]] bool type(std::string_view keys) const;

  // control_c presses Ctrl-C on the console; the test itself ignores it.
  [[nodiscard]] bool control_c() const;

  // echo tells whether the console's input echoes what is typed; none when
  // its mode cannot be read.
  std::optional<bool> echo() const;

  // wait waits for the program's end and returns its exit code; none at
  // the bound.
  std::optional<DWORD> wait();

 private:
  platform::win32::UniqueHandle process_;
  bool attached_ = false;
};

}  // namespace zenk::sign::testing

#endif  // ZENK_TOOLS_ZENK_SIGN_TESTS_CONSOLE_RUN_H_
