/*
 * Builds an argv-shaped pointer array over strings it owns.
 */
#include "common/platform/command_line.h"

namespace zenk::platform {

Utf8Argv::Utf8Argv(int argc, char** argv) {
  strings_.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  for (std::string& argument : program_arguments(argc, argv)) strings_.push_back(std::move(argument));
  // Taken only once strings_ is complete, since growth could move the text.
  for (std::string& text : strings_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

}  // namespace zenk::platform
