// One native-messaging round trip (start the host, send one GetVersion
// request, read the reply, wait for the exit) beside the start and exit of a
// trivial statically linked C program, through the same pipes and the same
// runner, so that the difference is what the host itself adds.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/pair_reporter.h"
#include "testing/core/captured_run.h"

namespace {

std::string frame(std::string_view body) {
  std::string out(4, '\0');
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + std::string(body);
}

void BM_TrivialStaticProgram(benchmark::State& state) {
  for (auto _ : state) {
    auto run = zenk::testing::run_captured(ZENK_TRIVIAL_PROGRAM, {}, "");
    if (!run || run->exit_code != 0) state.SkipWithError("the trivial program failed");
  }
}
BENCHMARK(BM_TrivialStaticProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HostGetVersionRoundTrip(benchmark::State& state) {
  const std::string request = frame(R"({"command":"GetVersion","data":{}})");
  const std::string reply = frame(R"({"message":"1","result_code":0})");
  for (auto _ : state) {
    auto run = zenk::testing::run_captured(ZENK_HOSTBRIDGE_PROGRAM, {}, request);
    if (!run || run->exit_code != 0 || run->output != reply) {
      state.SkipWithError("the host did not answer");
    }
  }
}
BENCHMARK(BM_HostGetVersionRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zenk::bench::PairReporter reporter("BM_HostGetVersionRoundTrip", "BM_TrivialStaticProgram",
                                     "host round trip (start, GetVersion, exit)",
                                     "trivial static program", "ours - peer < 1 ms");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
