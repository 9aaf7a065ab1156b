// The synthetic installation of about 1 GiB that the integrity benchmarks
// check: one file near 450 MiB, a few of 40-80 MiB, dozens of 1-8 MiB and
// hundreds of small files in many folders, filled with pseudo-random bytes
// so that nothing compresses and no two blocks are alike.
#ifndef ZENK_BENCH_SYNTHETIC_INSTALL_H_
#define ZENK_BENCH_SYNTHETIC_INSTALL_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zenk::bench {

struct SyntheticInstall {
  std::filesystem::path root;
  std::vector<std::string> paths;  // every file the check hashes, full paths
  std::filesystem::path largest;   // the 450 MiB file
  std::uint64_t bytes = 0;         // their sizes together
};

// Makes the installation in `root` unless one made earlier is there (a
// marker file tells), copies each of `launchers` (source path, name in the
// root) into it and signs its manifest with the test key of `keys_dir`.
// Returns an error text on failure.
std::string make_synthetic_install(
    const std::filesystem::path& root,
    const std::vector<std::pair<std::string, std::string>>& launchers,
    const std::string& keys_dir, SyntheticInstall& out);

// The small installation of the launcher's start rows: the launcher
// `launcher_exe` without its debug information (as it ships) under the name
// `launcher_name`, `engine_exe` as engine/zenk.exe and 30 files of 1 KiB to
// 597 KiB (some below and some above the size that is mapped), signed with
// the test key of `keys_dir`.
struct SmallInstall {
  int files = 0;            // the files the check hashes
  std::uintmax_t bytes = 0; // their sizes together
};

// make_small_install makes it in `folder`, replacing what is there; returns
// an error text on failure.
std::string make_small_install(const std::filesystem::path& folder, const std::string& launcher_exe,
                               const std::string& launcher_name, const std::string& engine_exe,
                               const std::string& keys_dir, SmallInstall& out);

}  // namespace zenk::bench

#endif  // ZENK_BENCH_SYNTHETIC_INSTALL_H_
