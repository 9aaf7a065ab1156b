/*
 * Copies the C argument vector into owned strings without argv[0], so an argc of 0 or 1 gives an
 * empty list.
 */
#include "common/platform/command_line.h"

namespace zenk::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

ReceivedArguments received_arguments(int argc, char** argv) {
  return ReceivedArguments{program_arguments(argc, argv)};
}

}  // namespace zenk::platform
