// A program run on a pseudo-terminal of its own, the way a shell with job
// control runs a command: the terminal is the controlling terminal of a new
// session, whose leader stands in for the shell. It starts the program in a
// process group of its own, makes that group the terminal's foreground and
// waits for it. So the program gets SIGINT, SIGQUIT and SIGTSTP from what is
// typed, and it really stops on SIGTSTP (its group is not orphaned).
//
// Every wait is bounded by kGenerousWait, so a program that never answers
// fails the test instead of hanging it.
#ifndef ZENK_TOOLS_ZENK_SIGN_TESTS_TERMINAL_RUN_H_
#define ZENK_TOOLS_ZENK_SIGN_TESTS_TERMINAL_RUN_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenk::sign::testing {

struct TerminalRunOptions {
  std::string working_folder;
  // Set in the program's environment on top of the caller's.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program's standard output and error go to these files, so the
  // terminal shows only what it writes to the terminal itself.
  std::string output_file;
  std::string error_file;
  // The program starts with these signals ignored, as nohup starts it
  // with SIGHUP ignored.
  std::vector<int> ignored_signals;
};

class TerminalRun {
 public:
  // Starts `program` with `arguments` (its own name not among them).
  // started() is false when no terminal or process could be made.
  TerminalRun(const std::string& program, const std::vector<std::string>& arguments,
              const TerminalRunOptions& options);
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;
  // Kills what still runs and closes the terminal.
  ~TerminalRun();

  bool started() const noexcept { return job_ > 0; }

  // The program's process id (and its process group's).
  pid_t job() const noexcept { return job_; }

  // Everything the terminal has shown so far.
  const std::string& screen();

  // shows waits until the screen holds `text` at least `count` times.
  [[nodiscard]] bool shows(std::string_view text, int count = 1);

  // type writes `keys` as typed on the terminal's keyboard.
  [[nodiscard]] bool type(std::string_view keys) const;

  // echo tells whether the terminal echoes what is typed; none when its
  // settings cannot be read.
  std::optional<bool> echo() const;

  // stopped waits until the program is stopped by a signal.
  [[nodiscard]] bool stopped() const;

  // wait waits for the program's end and returns its wait status (as
  // waitpid gives it to the shell); none at the bound.
  std::optional<int> wait();

 private:
  void read_screen();

  int terminal_ = -1;  // the master side
  int report_ = -1;    // the leader's reports: the program's id, then its status
  pid_t leader_ = -1;
  pid_t job_ = -1;
  std::string screen_;
};

}  // namespace zenk::sign::testing

#endif  // ZENK_TOOLS_ZENK_SIGN_TESTS_TERMINAL_RUN_H_
