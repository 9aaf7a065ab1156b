// The program's own command line.
#ifndef ZENK_COMMON_PLATFORM_COMMAND_LINE_H_
#define ZENK_COMMON_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace zenk::platform {

// program_arguments returns the arguments after the program's own name, as
// UTF-8 texts. POSIX: argv[1] to argv[argc - 1] as the system gave them.
// Windows: argc and argv (texts in the ANSI code page there) are not used;
// the UTF-16 command line (GetCommandLineW) is split by the usual Windows
// rules (CommandLineToArgvW) and each argument converted to UTF-8, an
// unpaired surrogate becoming U+FFFD.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);

// Utf8Argv is main's argc and argv with the arguments of program_arguments
// (argv[0] kept as it is), for tools written against main's parameters.
class Utf8Argv {
 public:
  Utf8Argv(int argc, char** argv);
  Utf8Argv(const Utf8Argv&) = delete;
  Utf8Argv& operator=(const Utf8Argv&) = delete;

  int argc() const noexcept { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() noexcept { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;  // ends with a null pointer, as argv does
};

// ReceivedArguments is what the program received after its own name, in the
// form that hands it on to another program unchanged (Process::
// start_forwarding).
struct ReceivedArguments {
#if defined(_WIN32)
  // The command line after the program's name and the white space that
  // follows it, as wWinMain receives it: never split, never changed.
  std::wstring text;
#else
  // argv[1] to argv[argc - 1].
  std::vector<std::string> arguments;
#endif
};

[[nodiscard]] ReceivedArguments received_arguments(int argc, char** argv);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_COMMAND_LINE_H_
