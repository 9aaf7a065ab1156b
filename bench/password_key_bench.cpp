// password_key with the enrolment settings (128 MiB, 3 passes, 1 lane) next
// to libsodium's crypto_pwhash called directly on the same inputs. The
// wrapper should cost nothing measurable: the ratio of the two means is
// printed at the end and should stay within 1.05.
#include <sodium.h>

#include <array>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/bench_line.h"
#include "common/crypto/argon2id.h"

namespace {

constexpr char kPassword[] = "correct horse battery staple";
constexpr std::array<std::uint8_t, 16> kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr zenk::crypto::Argon2Params kEnrolment{131072, 3, 1};

void BM_PasswordKey(benchmark::State& state) {
  for (auto _ : state) {
    auto key = zenk::crypto::password_key(zenk::crypto::as_bytes(kPassword), kSalt, kEnrolment);
    if (!key) state.SkipWithError("password_key failed");
    benchmark::DoNotOptimize(key);
  }
}

void BM_SodiumPwhash(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("sodium_init failed");
  std::array<unsigned char, 32> out{};
  for (auto _ : state) {
    if (crypto_pwhash(out.data(), out.size(), kPassword, sizeof kPassword - 1, kSalt.data(),
                      kEnrolment.t, std::size_t{kEnrolment.m_kib} * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
      state.SkipWithError("crypto_pwhash failed");
    }
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_PasswordKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SodiumPwhash)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints "ratio password_key / crypto_pwhash" after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double t = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "BM_PasswordKey/min_time:2.000") ours_ = t;
      if (run.benchmark_name() == "BM_SodiumPwhash/min_time:2.000") theirs_ = t;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ours_ > 0 && theirs_ > 0) {
      std::printf("ratio password_key / crypto_pwhash: %.3f\n", ours_ / theirs_);
      // The adjusted times are in milliseconds (the benchmarks' unit).
      zenk::bench::print_bench_line("password key (Argon2id, 128 MiB, 3 passes)",
                                    zenk::bench::format_seconds(ours_ / 1e3),
                                    "crypto_pwhash " + zenk::bench::format_seconds(theirs_ / 1e3),
                                    ours_ / theirs_, "<= 1.05");
    }
  }

 private:
  double ours_ = 0, theirs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
