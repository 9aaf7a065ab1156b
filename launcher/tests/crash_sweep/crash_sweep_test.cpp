// A crash at any point of an update never strands the user: the update
// worker, alone or together with the installer, killed at its Nth system
// call (see crash_sweep.h for what is checked after each kill).
//
// By default each scenario runs a sample of its crash points, spread evenly
// over the whole update. ZENK_CRASH_SWEEP_STRIDE=k runs every k-th point
// instead (1: all of them; scripts/crash-sweep runs that, in shards).
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/platform/env.h"
#include "launcher/tests/crash_sweep/crash_sweep.h"

namespace zenk::launcher::testing {
namespace {

// The worker alone: the installer it runs goes on to its end.
constexpr Scenario kWorker{"worker", false, "install 0\n", false};
// The worker and the installer together, as when the machine loses power.
constexpr Scenario kWorkerAndInstaller{"worker+installer", true, "install 0\n", false};
// An installer that leaves a file the release does not list: no attempt can
// confirm, so the starts after the kill end in the refusal.
constexpr Scenario kDamage{"damage", true, "damage 0\n", true};

std::uint64_t stride_for(std::uint64_t calls, std::uint64_t sampled_points) {
  if (const auto text = platform::get_env("ZENK_CRASH_SWEEP_STRIDE")) {
    return std::max<std::uint64_t>(1, std::strtoull(text->c_str(), nullptr, 10));
  }
  return std::max<std::uint64_t>(1, (calls + sampled_points - 1) / sampled_points);
}

class CrashSweep : public CrashSweepTest {};

TEST_F(CrashSweep, WorkerKilledAtEachCall) {
  const std::uint64_t calls = calls_of_one_update(kWorker);
  ASSERT_GT(calls, 0u);
  sweep(kWorker, calls, stride_for(calls, 12));
}

TEST_F(CrashSweep, WorkerAndInstallerKilledAtEachCall) {
  const std::uint64_t calls = calls_of_one_update(kWorkerAndInstaller);
  ASSERT_GT(calls, 0u);
  sweep(kWorkerAndInstaller, calls, stride_for(calls, 12));
}

// Each attempt here ends with the worker's pause before its second
// installer run, so the sample is smaller.
TEST_F(CrashSweep, UpdateLeavingDamageKilledAtEachCall) {
  const std::uint64_t calls = calls_of_one_update(kDamage);
  ASSERT_GT(calls, 0u);
  sweep(kDamage, calls, stride_for(calls, 3));
}

}  // namespace
}  // namespace zenk::launcher::testing
