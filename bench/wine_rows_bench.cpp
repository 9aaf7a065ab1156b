// The Windows build under Wine next to the Linux build of the same tree, on
// this machine:
//
//  - the start and exit of a trivial static program (what Wine adds to every
//    process start, which the other rows include);
//  - the Windows launcher's verification of a small installation beside
//    that trivial program, both under Wine;
//  - "unlock" (unlock_bench of each build; libsodium's Argon2id on both);
//  - Ed25519 verification (crypto_paths_bench of each build; libsodium's
//    strict verifier on both);
//  - Argon2id with the enrolment settings under Wine, libsodium's against
//    libgcrypt's, the Windows build's path before it had libsodium;
//  - the launcher's verification mode on the synthetic installation of
//    about 1 GiB (synthetic_install.h), both launchers in one folder under
//    one manifest, so both check the same files from a warm page cache.
//
// Wine is no Windows: its file and thread calls translate to Linux ones, so
// these rows bound what the Windows code costs, with Wine's own costs in.
// The two sides of a row run alternately, round after round, and its ratio
// is the median of the rounds' ratios.
// The programs run through the CTest emulator script (one persistent
// wineserver for the run; $WINEPREFIX, else the script's own prefix).
//
// usage: wine_rows_bench --windows-build FOLDER [--dir FOLDER] [--rounds N] [--keep]
//   --windows-build  the windows preset's build folder (its bench/ programs
//                    and the test-flavour launcher built)
//   --dir            where the installation is made (default: the temp folder)
//   --keep           leave the installation in place afterwards
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_line.h"
#include "bench/bench_options.h"
#include "bench/run_timing.h"
#include "bench/synthetic_install.h"
#include "common/platform/processors.h"
#include "common/platform/temp_folder.h"
#include "testing/core/captured_run.h"

namespace {

namespace fs = std::filesystem;
using zenk::bench::format_seconds;
using zenk::bench::median;
using zenk::bench::print_bench_line;
using zenk::bench::seconds_of_run;

constexpr const char* kWine = ZENK_WINE_RUNNER;

// The output of a timing program that ended with status 0, its lines
// indented (so that scripts/bench does not take a BENCH line of its for
// ours); empty when it failed.
std::string timing_output(const std::string& program, std::vector<std::string> args) {
  zenk::testing::CapturedRunOptions options;
  options.limit = std::chrono::minutes(10);
  auto run = zenk::testing::run_captured(program, args, "", options);
  if (!run || run->exit_code != 0) {
    std::fprintf(stderr, "wine_rows_bench: %s failed:\n%s\n", program.c_str(),
                 run ? run->error.c_str() : "");
    return {};
  }
  for (std::size_t at = 0; at < run->output.size();) {
    const std::size_t end = std::min(run->output.find('\n', at), run->output.size());
    std::printf("  %.*s\n", static_cast<int>(end - at), run->output.c_str() + at);
    at = end + 1;
  }
  return run->output;
}

// The value of the "name=" line of `output`, or 0.
double value_of(const std::string& output, const std::string& name) {
  const std::size_t at = output.find(name + "=");
  return at == std::string::npos ? 0 : std::strtod(output.c_str() + at + name.size() + 1, nullptr);
}

// Runs the two sides `rounds` times each, alternately (run_pair).
template <typename RunA, typename RunB>
void alternate(int rounds, std::vector<double>& a, const RunA& run_a, std::vector<double>& b,
               const RunB& run_b) {
  for (int r = 0; r < rounds; ++r) zenk::bench::run_pair(r, a, run_a, b, run_b);
}

// The median of the ratios of the rounds, ours[i] / peer[i]: each ratio is
// of two runs that met the same load.
double median_ratio(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) ratios.push_back(ours[i] / peer[i]);
  return median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = zenk::bench::parse_bench_options(
      argc, argv, fs::path(zenk::platform::temp_folder()) / "zenk-wine-rows-bench", 5, true);
  if (!options || options->windows_build.empty()) {
    std::fputs("usage: wine_rows_bench --windows-build FOLDER [--dir FOLDER] [--rounds N] [--keep]\n",
               stderr);
    return 2;
  }
  const fs::path& windows_build = options->windows_build;
  const fs::path& dir = options->dir;
  const int rounds = options->rounds;
  const bool keep = options->keep;
  const std::string trivial_exe = (windows_build / "bench/host_roundtrip_baseline.exe").string();
  const std::string unlock_exe = (windows_build / "bench/unlock_bench.exe").string();
  const std::string crypto_exe = (windows_build / "bench/crypto_paths_bench.exe").string();
  const std::string launcher_exe = (windows_build / "testing/bin/zenk-browser.exe").string();
  for (const std::string& path : {trivial_exe, unlock_exe, crypto_exe, launcher_exe}) {
    if (!fs::exists(path)) return std::fprintf(stderr, "wine_rows_bench: %s is missing\n", path.c_str()), 1;
  }

  (void)seconds_of_run(kWine, {"--start"});

  std::vector<double> linux_start, wine_start;
  alternate(4 * rounds, linux_start, [&] { return seconds_of_run(ZENK_TRIVIAL_PROGRAM, {}); },
            wine_start, [&] { return seconds_of_run(kWine, {trivial_exe}); });

  // The Windows launcher's start on a small installation (its verification
  // mode) beside the trivial program's, both under Wine.
  const fs::path small_dir = dir.string() + "-small";
  zenk::bench::SmallInstall small;
  if (auto error = zenk::bench::make_small_install(small_dir, launcher_exe, "zenk-browser.exe",
                                                   trivial_exe, ZENK_TEST_KEYS_DIR, small);
      !error.empty()) {
    return std::fprintf(stderr, "wine_rows_bench: %s\n", error.c_str()), 1;
  }
  const std::string small_launcher = (small_dir / "zenk-browser.exe").string();
  (void)seconds_of_run(kWine, {small_launcher, "--zenk-verify-install"});
  std::vector<double> small_start, small_trivial;
  alternate(4 * rounds, small_start, [&] { return seconds_of_run(kWine, {small_launcher, "--zenk-verify-install"}); },
            small_trivial, [&] { return seconds_of_run(kWine, {trivial_exe}); });
  fs::remove_all(small_dir);

  const std::string unlock_rounds = std::to_string(rounds);
  const double linux_unlock = value_of(
      timing_output(ZENK_UNLOCK_BENCH, {"--rounds", unlock_rounds}), "unlock_seconds");
  const double wine_unlock =
      value_of(timing_output(kWine, {unlock_exe, "--rounds", unlock_rounds}), "unlock_seconds");
  const std::string linux_crypto = timing_output(ZENK_CRYPTO_PATHS_BENCH, {"--rounds", unlock_rounds});
  const std::string wine_crypto = timing_output(kWine, {crypto_exe, "--rounds", unlock_rounds});
  const double linux_verify = value_of(linux_crypto, "verify_seconds");
  const double wine_verify = value_of(wine_crypto, "verify_seconds");
  const double wine_argon2 = value_of(wine_crypto, "argon2id_seconds");
  const double wine_gcrypt_argon2 = value_of(wine_crypto, "gcrypt_argon2id_seconds");

  zenk::bench::SyntheticInstall install;
  if (auto error = zenk::bench::make_synthetic_install(
          dir, {{ZENK_TEST_LAUNCHER, "zenk-browser"}, {launcher_exe, "zenk-browser.exe"}},
          ZENK_TEST_KEYS_DIR, install);
      !error.empty()) {
    return std::fprintf(stderr, "wine_rows_bench: %s\n", error.c_str()), 1;
  }
  const std::string linux_launcher = (dir / "zenk-browser").string();
  const std::string wine_launcher = (dir / "zenk-browser.exe").string();
  // Warm the page cache (and check that both builds find the installation intact).
  (void)seconds_of_run(linux_launcher, {"--zenk-verify-install"});
  (void)seconds_of_run(kWine, {wine_launcher, "--zenk-verify-install"});
  std::vector<double> linux_check, wine_check;
  alternate(rounds, linux_check, [&] { return seconds_of_run(linux_launcher, {"--zenk-verify-install"}); },
            wine_check, [&] { return seconds_of_run(kWine, {wine_launcher, "--zenk-verify-install"}); });
  (void)seconds_of_run(kWine, {"--stop"});
  if (!keep) fs::remove_all(dir);

  const double a = median(wine_start), b = median(linux_start);
  const double c = median(wine_check), d = median(linux_check);
  const double start_ratio = median_ratio(wine_start, linux_start);
  const double check_ratio = median_ratio(wine_check, linux_check);
  std::printf("%-48s %9.4f s  (Linux %.4f s)\n", "trivial program start, under Wine", a, b);
  std::printf("%-48s %9.4f s  (Linux %.4f s)\n", "unlock, under Wine", wine_unlock, linux_unlock);
  std::printf("%-48s %9.4f s  (Linux %.4f s; %zu files, %.2f GiB, median of %d)\n",
              "zenk-browser.exe --zenk-verify-install", c, d, install.paths.size(),
              static_cast<double>(install.bytes) / (1u << 30), rounds);

  print_bench_line("trivial program start under Wine", format_seconds(a),
                   "Linux build " + format_seconds(b), start_ratio, "-");
  char small_what[128];
  std::snprintf(small_what, sizeof small_what,
                "Windows launcher start under Wine, verifying %d files of %.1f MiB", small.files,
                static_cast<double>(small.bytes) / (1024 * 1024));
  print_bench_line(small_what, format_seconds(median(small_start)),
                   "trivial mingw program under Wine " + format_seconds(median(small_trivial)),
                   median_ratio(small_start, small_trivial), "<= 1.40");
  const bool measured = wine_unlock > 0 && linux_unlock > 0 && wine_verify > 0 &&
                        linux_verify > 0 && wine_argon2 > 0 && wine_gcrypt_argon2 > 0;
  if (measured) {
    print_bench_line("unlock under Wine (Argon2id 128 MiB, 3 passes)", format_seconds(wine_unlock),
                     "Linux build " + format_seconds(linux_unlock), wine_unlock / linux_unlock,
                     "<= 1.2");
    print_bench_line("Ed25519 verification under Wine (1 KiB)", format_seconds(wine_verify),
                     "Linux build " + format_seconds(linux_verify), wine_verify / linux_verify,
                     "<= 1.15");
    print_bench_line("Argon2id 128 MiB under Wine (libsodium)", format_seconds(wine_argon2),
                     "libgcrypt's, under Wine " + format_seconds(wine_gcrypt_argon2),
                     wine_argon2 / wine_gcrypt_argon2, "-");
  }
  char what[96];
  std::snprintf(what, sizeof what, "install check under Wine, %.2f GiB, %u cores",
                static_cast<double>(install.bytes) / (1u << 30),
                zenk::platform::logical_processor_count());
  print_bench_line(what, format_seconds(c), "Linux build " + format_seconds(d), check_ratio, "-");
  return measured ? 0 : 1;
}
