// Test support for programs that start the browser engine: a fresh folder to
// run them in, the fake engine placed beside them, and the record of how the
// fake engine was started (see fake_engine.cpp for the record format).
#ifndef ZENK_TESTING_FAKE_ENGINE_ENGINE_FOLDER_H_
#define ZENK_TESTING_FAKE_ENGINE_ENGINE_FOLDER_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenk::testing {

// One start of the fake engine.
struct EngineCall {
  std::string program;                 // argv[0]
  std::vector<std::string> arguments;  // argv[1...]
  std::string folder;                  // its current folder
  // The variables named in ZENK_FAKE_ENGINE_RECORD, in that order; a
  // variable that was not set has no value.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;

  bool operator==(const EngineCall&) const = default;
};

// read_engine_calls returns the records of every start of the fake engine at
// `engine_path`, oldest first; none when it was never started. A record that
// is cut short or malformed fails the calling test.
std::vector<EngineCall> read_engine_calls(const std::string& engine_path);

// EngineFolder is a new, empty folder below the temp folder, removed with
// everything in it when the object dies. Not copyable.
class EngineFolder {
 public:
  EngineFolder();
  ~EngineFolder();
  EngineFolder(const EngineFolder&) = delete;
  EngineFolder& operator=(const EngineFolder&) = delete;

  const std::string& path() const noexcept { return path_; }

  // copy_program copies the file at `program` into `folder` (a path below
  // this one, or this one when empty; created as needed) as `name`,
  // executable, and returns the copy's path. A hard link or a copy, never a
  // symbolic link: programs find their own folder through their resolved
  // path.
  std::string copy_program(const std::string& program, std::string_view name,
                           const std::string& folder = {}) const;

  // add_fake_engine places the fake engine into `folder` as `name` (the
  // engine's file name, "zenk.exe", on every target) and returns its path.
  std::string add_fake_engine(const std::string& folder = {},
                              std::string_view name = "zenk.exe") const;

 private:
  std::string path_;
};

// fake_engine_program is the path of the built fake engine.
std::string fake_engine_program();

}  // namespace zenk::testing

#endif  // ZENK_TESTING_FAKE_ENGINE_ENGINE_FOLDER_H_
