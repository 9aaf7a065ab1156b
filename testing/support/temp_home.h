// Temporary folders for tests, and a temporary home for the device key
// provider so tests never touch the real user's master key.
#ifndef ZENK_TESTING_SUPPORT_TEMP_HOME_H_
#define ZENK_TESTING_SUPPORT_TEMP_HOME_H_

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

#include "common/platform/env.h"

namespace zenk::testing {

// A fresh, empty folder below the system's temp folder, removed with
// everything in it when the object dies.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "zenk-test") {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() /
          (std::string(prefix) + "-" + std::to_string(random()) + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    ADD_FAILURE() << "cannot make a temp folder";
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Writes `bytes` to `name` below the folder (making its parent folders)
  // and returns the file's path.
  std::string write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

// A test with a fresh folder of its own: dir_ is the folder, path() names a
// file in it and write() writes one.
class TempFolderTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, std::string_view bytes) const {
    return folder_.write(name, bytes);
  }

  TempFolder folder_{"zenk-test"};
  std::filesystem::path dir_ = folder_.path();
};

// TempHome points HOME and XDG_DATA_HOME into a fresh folder, so the
// platform's device key provider makes and reads its per-user master key
// there. enter("other") makes another data folder current: another user on
// the same machine. The destructor restores both variables and removes the
// folder. (On Windows the provider is DPAPI, bound to the Windows user
// whatever these variables say: there the variables change nothing.)
class TempHome {
 public:
  TempHome() : folder_("zenk-home") {
    save("HOME", saved_home_);
    save("XDG_DATA_HOME", saved_data_);
    enter();
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    restore("HOME", saved_home_);
    restore("XDG_DATA_HOME", saved_data_);
  }

  void enter(const std::string& data_folder = "data") const {
    platform::set_env("HOME", root());
    platform::set_env("XDG_DATA_HOME", root() + "/" + data_folder);
  }

  std::string root() const { return folder_.path().string(); }

 private:
  static void save(const char* name, std::optional<std::string>& out) {
    out = platform::get_env(name);
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      platform::set_env(name, *value);
    } else {
      platform::unset_env(name);
    }
  }

  TempFolder folder_;
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_data_;
};

// A test suite whose tests share one temporary home, made before the first
// test and removed after the last: the device key provider reads the
// environment on each call, so HOME and XDG_DATA_HOME point at it before
// anything reaches the provider.
class TempHomeSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { home_ = new TempHome; }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  static inline TempHome* home_ = nullptr;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_TEMP_HOME_H_
