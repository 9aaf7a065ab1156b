// The install integrity check against Debian's b3sum on a synthetic
// installation of about 1 GiB: one file near 450 MiB, a few of 40-80 MiB,
// dozens of 1-8 MiB and hundreds of small files in many folders.
//
// Both tools hash the same files from a warm page cache, side by side in one
// run: the launcher's whole verification mode (a process start, the manifest
// check, the walk and the parallel hashing) against one b3sum process over
// the same file list, and then the largest file alone. Prints the median of
// several rounds, the ratios, and the peak memory of the check run in this
// process. Goals: verification at most half of b3sum's time with 8 or more
// cores; the large file alone within 1.2 times b3sum's multi-threaded time.
//
// usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]
//   --dir     where the installation is made (default: the temp folder);
//             an installation made earlier there is reused
//   --keep    leave it in place afterwards
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_line.h"
#include "common/platform/process.h"
#include "common/platform/temp_folder.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/manifest_writer.h"
#include "vault/src/update/integrity_check.h"
#include "vault/src/update/integrity_hash.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr const char* kB3sum = "/usr/bin/b3sum";
constexpr const char* kMarker = "bench-tree-v1";

struct Tree {
  std::vector<std::string> files;  // relative paths, every hashed file
  std::string largest;
  std::uint64_t bytes = 0;
};

// Fills `out` with fast pseudo-random bytes (xorshift64*), so no two blocks
// are alike and nothing compresses.
void fill(std::vector<char>& out, std::uint64_t seed) {
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const std::uint64_t v = x * 0x2545F4914F6CDD1Dull;
    std::memcpy(out.data() + i, &v, 8);
  }
}

Tree plan_tree() {
  Tree tree;
  const auto add = [&tree](std::string name, std::uint64_t size) {
    tree.files.push_back(std::move(name));
    tree.bytes += size;
    return size;
  };
  (void)add("engine/libquorvex.so", 450 * kMiB);
  tree.largest = "engine/libquorvex.so";
  for (int i = 0; i < 5; ++i) (void)add("engine/omni" + std::to_string(i) + ".ja", (40 + 10 * i) * kMiB);
  for (int i = 0; i < 48; ++i) {
    (void)add("engine/lib/part" + std::to_string(i) + ".bin", (1 + i % 8) * kMiB);
  }
  for (int i = 0; i < 600; ++i) {
    (void)add("engine/res/d" + std::to_string(i % 60) + "/f" + std::to_string(i) + ".dat",
              1024 + static_cast<std::uint64_t>(i * 1543) % (96 * 1024));
  }
  return tree;
}

std::uint64_t planned_size(const std::string& name) {
  if (name == "engine/libquorvex.so") return 450 * kMiB;
  if (name.starts_with("engine/omni")) return (40 + 10 * (name[11] - '0')) * kMiB;
  if (name.starts_with("engine/lib/part")) return (1 + std::stoi(name.substr(15)) % 8) * kMiB;
  const int i = std::stoi(name.substr(name.rfind("/f") + 2));
  return 1024 + static_cast<std::uint64_t>(i * 1543) % (96 * 1024);
}

void make_tree(const fs::path& root, const Tree& tree) {
  std::vector<char> block(8 * kMiB);
  std::uint64_t seed = 1;
  for (const auto& name : tree.files) {
    const fs::path path = root / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t left = planned_size(name); left > 0;) {
      fill(block, seed++);
      const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
}

double seconds_of_run(const std::string& program, const std::vector<std::string>& args) {
  const auto start = Clock::now();
  auto process = zenk::platform::Process::start(program, args);
  if (!process || !process->wait()) {
    std::fprintf(stderr, "integrity_bench: cannot run %s\n", program.c_str());
    std::exit(1);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto code = process->exit_code();
  if (!code || *code != 0) {
    std::fprintf(stderr, "integrity_bench: %s ended with %u\n", program.c_str(), code.value_or(255));
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process's resident memory from /proc/self/status, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::path(zenk::platform::temp_folder()) / "zenk-integrity-bench";
  int rounds = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]\n");
      return 2;
    }
  }
  if (!fs::exists(kB3sum)) {
    std::fprintf(stderr, "integrity_bench: %s is missing (scripts/setup installs b3sum)\n", kB3sum);
    return 1;
  }

  const Tree tree = plan_tree();
  if (!fs::exists(dir / kMarker)) {
    std::printf("making the installation in %s ...\n", dir.c_str());
    fs::remove_all(dir);
    make_tree(dir, tree);
    std::ofstream(dir / kMarker) << "synthetic installation for integrity_bench\n";
  }
  // The test-flavour launcher verifies a manifest signed with the test key.
  fs::copy_file(ZENK_TEST_LAUNCHER, dir / "zenk-browser", fs::copy_options::overwrite_existing);
  auto key = zenk::sign::read_key_file(std::string(ZENK_TEST_KEYS_DIR) + "/test-test.key");
  if (!key) return std::fprintf(stderr, "integrity_bench: %s\n", key.error().c_str()), 1;
  if (auto written = zenk::sign::write_manifest(dir.string(), *key, "test", "1.1.18"); !written) {
    return std::fprintf(stderr, "integrity_bench: %s\n", written.error().c_str()), 1;
  }

  std::vector<std::string> paths;
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "zenk-integrity.json") continue;
    paths.push_back(entry.path().string());
    bytes += entry.file_size();
  }
  const std::string launcher = (dir / "zenk-browser").string();
  const std::string largest = (dir / tree.largest).string();
  // b3sum's output goes nowhere; the shell only redirects it.
  std::vector<std::string> b3sum_all = {"-c", "exec \"$0\" \"$@\" >/dev/null", kB3sum};
  b3sum_all.insert(b3sum_all.end(), paths.begin(), paths.end());
  const std::vector<std::string> b3sum_largest = {"-c", "exec \"$0\" \"$@\" >/dev/null", kB3sum, largest};

  // Warm the page cache (and check that the installation verifies).
  (void)seconds_of_run("/bin/sh", b3sum_all);
  (void)seconds_of_run(launcher, {"--zenk-verify-install"});

  std::vector<double> ours, theirs, ours_large, theirs_large;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(seconds_of_run(launcher, {"--zenk-verify-install"}));
    theirs.push_back(seconds_of_run("/bin/sh", b3sum_all));
    const auto start = Clock::now();
    if (!zenk::update::hash_file(largest)) return std::fprintf(stderr, "cannot hash\n"), 1;
    ours_large.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    theirs_large.push_back(seconds_of_run("/bin/sh", b3sum_largest));
  }

  // Peak memory of one check in this process, sampled while it runs.
  const long rss_before = status_kib("VmRSS:");
  long anon_peak = status_kib("RssAnon:");
  bool done = false;
  std::thread sampler([&] {
    while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
      anon_peak = std::max(anon_peak, status_kib("RssAnon:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto report = zenk::update::verify_install(dir.string(), zenk::update::owner_keys());
  __atomic_store_n(&done, true, __ATOMIC_RELEASE);
  sampler.join();

  const double a = median(ours), b = median(theirs), c = median(ours_large), d = median(theirs_large);
  std::printf("installation: %zu files, %.1f MiB; %u logical processors; %d rounds (median)\n",
              paths.size(), static_cast<double>(bytes) / kMiB, std::thread::hardware_concurrency(),
              rounds);
  std::printf("%-44s %9.3f s\n", "zenk-browser --zenk-verify-install", a);
  std::printf("%-44s %9.3f s\n", "b3sum, same files", b);
  std::printf("%-44s %9.3f   (goal <= 0.5 with 8+ cores)\n", "ratio", a / b);
  std::printf("%-44s %9.3f s\n", "largest file, hash_file (tree mode)", c);
  std::printf("%-44s %9.3f s\n", "largest file, b3sum", d);
  std::printf("%-44s %9.3f   (goal <= 1.2)\n", "ratio", c / d);
  std::printf("%-44s %9ld KiB anonymous (process RSS before: %ld KiB, high-water %ld KiB incl. mapped files)\n",
              "peak memory of one check", anon_peak, rss_before, status_kib("VmHWM:"));
  std::printf("%-44s %9zu\n", "report lines (0: intact)", report.size());
  using zenk::bench::format_seconds;
  using zenk::bench::print_bench_line;
  char installation[48];
  std::snprintf(installation, sizeof installation, "%.2f GiB", static_cast<double>(bytes) / (1024 * kMiB));
  print_bench_line(std::string("install check, ") + installation + ", " +
                       std::to_string(std::thread::hardware_concurrency()) + " cores",
                   format_seconds(a), "b3sum " + format_seconds(b), a / b, "<= 0.5 with 8+ cores");
  print_bench_line("hash of the 450 MiB file, tree mode", format_seconds(c),
                   "b3sum " + format_seconds(d), c / d, "<= 1.2");
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.1f MiB", static_cast<double>(anon_peak) / 1024);
  print_bench_line("peak anonymous memory of one check", peak,
                   std::string("installation ") + installation,
                   static_cast<double>(anon_peak) * 1024 / static_cast<double>(bytes),
                   "far below the installation");
  if (!keep) fs::remove_all(dir);
  return report.empty() ? 0 : 1;
}
