/*
 * Writes two installations to disk for the integrity benchmarks: a large one that later runs reuse
 * and a small one rebuilt on every call. Both put the programs in place before signing, then walk
 * the tree to count the files the check hashes. Plan and seeds are fixed, so a rebuilt large tree
 * gets the same generated bytes.
 */
#include "bench/synthetic_install.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/stripped_copy.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/manifest_writer.h"

namespace zenk::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
// A tree that holds this file is reused as it stands, so a change to plan() or fill() needs a new
// name here to reach existing trees.
constexpr const char* kMarker = "bench-tree-v1";
constexpr const char* kLargest = "engine/libquorvex.so";

struct PlannedFile {
  std::string name;
  std::uint64_t size;
};

// 450 MiB, five files of 300 MiB together and six of each size from 1 to 8 MiB (216 MiB) make 966
// MiB before the small files.
std::vector<PlannedFile> plan() {
  std::vector<PlannedFile> files;
  files.push_back({kLargest, 450 * kMiB});
  for (int i = 0; i < 5; ++i) {
    files.push_back({"engine/omni" + std::to_string(i) + ".ja", static_cast<std::uint64_t>(40 + 10 * i) * kMiB});
  }
  for (int i = 0; i < 48; ++i) {
    files.push_back({"engine/lib/part" + std::to_string(i) + ".bin", static_cast<std::uint64_t>(1 + i % 8) * kMiB});
  }
  for (int i = 0; i < 600; ++i) {
    // Ten files land in each of 60 folders. Sizes wrap below 97 KiB: i = 64 gives 1024 + 98752 %
    // 98304 = 1472 bytes.
    files.push_back({"engine/res/d" + std::to_string(i % 60) + "/f" + std::to_string(i) + ".dat",
                     1024 + static_cast<std::uint64_t>(i * 1543) % (96 * 1024)});
  }
  return files;
}

// Fast pseudo-random bytes (xorshift64*).
void fill(std::vector<char>& out, std::uint64_t seed) {
  // A zero state would stay zero for ever; the + 1 keeps seed 0 away from it.
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const std::uint64_t v = x * 0x2545F4914F6CDD1Dull;
    std::memcpy(out.data() + i, &v, 8);
  }
}

void make_tree(const fs::path& root) {
  std::vector<char> block(8 * kMiB);
  std::uint64_t seed = 1;
  for (const PlannedFile& file : plan()) {
    const fs::path path = root / file.name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t left = file.size; left > 0;) {
      // The seed moves on with each block, across files too; the 450 MiB file takes 57 blocks, the
      // last cut to 2 MiB.
      fill(block, seed++);
      const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
}

}  // namespace

std::string make_synthetic_install(const fs::path& root,
                                   const std::vector<std::pair<std::string, std::string>>& launchers,
                                   const std::string& keys_dir, SyntheticInstall& out) {
  if (!fs::exists(root / kMarker)) {
    std::printf("making the installation in %s ...\n", root.string().c_str());
    fs::remove_all(root);
    make_tree(root);
    // Written after the tree, so an interrupted build leaves no marker and the next call starts
    // afresh.
    std::ofstream(root / kMarker) << "synthetic installation for the integrity benchmarks\n";
  }
  for (const auto& [source, name] : launchers) {
    fs::copy_file(source, root / name, fs::copy_options::overwrite_existing);
  }
  // The test-flavour launchers verify a manifest signed with the test key.
  auto key = sign::read_key_file(keys_dir + "/test-test.key");
  if (!key) return key.error();
  if (auto written = sign::write_manifest(root.string(), *key, "test", "1.1.18"); !written) {
    return written.error();
  }
  // Set only once signing has worked; an earlier error return leaves the caller's value as it was.
  out = SyntheticInstall{root, {}, root / kLargest, 0};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The manifest is left out; the marker and the launchers count.
    if (!entry.is_regular_file() || entry.path().filename() == "zenk-integrity.json") continue;
    out.paths.push_back(entry.path().string());
    out.bytes += entry.file_size();
  }
  return {};
}

std::string make_small_install(const std::filesystem::path& folder, const std::string& launcher_exe,
                               const std::string& launcher_name, const std::string& engine_exe,
                               const std::string& keys_dir, SmallInstall& out) {
  namespace fs = std::filesystem;
  out = {};
  fs::remove_all(folder);
  fs::create_directories(folder / "engine" / "res");
  if (auto error = copy_without_debug_info(launcher_exe, (folder / launcher_name).string());
      !error.empty()) {
    return error;
  }
  // Has no overwrite option, so it relies on the folder having been emptied above.
  fs::copy_file(engine_exe, folder / "engine" / "zenk.exe");
  for (int i = 0; i < 30; ++i) {
    std::ofstream file(folder / "engine" / "res" / ("part" + std::to_string(i) + ".dat"),
                       std::ios::binary);
    // Each file repeats one character. The last has 1 + 29 * 20 = 581 KiB of '~', which is 'a' +
    // 29 and the end of printable ASCII.
    const std::string bytes(static_cast<std::size_t>(1024 + i * 20 * 1024), static_cast<char>('a' + i));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto key = sign::read_key_file(keys_dir + "/test-test.key");
  if (!key) return key.error();
  if (auto written = sign::write_manifest(folder.string(), *key, "test", "1.1.18"); !written) {
    return written.error();
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "zenk-integrity.json") continue;
    ++out.files;
    out.bytes += entry.file_size();
  }
  return "";
}

}  // namespace zenk::bench
