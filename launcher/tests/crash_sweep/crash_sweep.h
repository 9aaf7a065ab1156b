// The crash-point sweep of one update: the update worker (alone, or with the
// installer it runs) is killed at its Nth system call, for every N of one
// run or for every k-th, and the normal starts after each kill are checked
// against what a crash must never do to the user.
//
// One crash point: a fresh installation of 1.1.18 with a staged release
// 2.0.0; a normal start hands over to the update worker, which
// kill_at_syscall kills at the chosen call; then up to three normal starts
// follow, each waited for until every process of the test's folders has
// ended. Checked at every start: at most two installer runs (one attempt),
// at most one engine start, the engine only from an intact installation, a
// refusal only of a damaged one and only where the installer was told to
// leave damage that the release cannot mend, and pending.json kept while the
// release is still to be installed. Each point ends in an outcome class;
// classes that break a rule are faults.
#ifndef ZENK_LAUNCHER_TESTS_CRASH_SWEEP_CRASH_SWEEP_H_
#define ZENK_LAUNCHER_TESTS_CRASH_SWEEP_CRASH_SWEEP_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/tests/launcher_fixture.h"

namespace zenk::launcher::testing {

// What one sweep kills and what the installer is told to do.
struct Scenario {
  std::string_view name;
  bool with_installer = false;  // kill the installer together with the worker
  std::string_view plan;        // the fake installer's plan
  bool damage = false;          // the plan leaves damage the release cannot mend
};

// The state of the installation and the update folder.
struct Observation {
  std::string version;
  bool intact = false;
  bool pending = false;
  std::uint64_t attempts = 0;  // attempts.json's count, 0 without one
  std::string problem;         // the first line of the integrity report
};

// The end of one crash point.
struct PointResult {
  std::uint64_t at = 0;
  std::string after_kill;  // the state that the kill left
  std::string outcome;     // the outcome class
  bool fault = false;      // the outcome breaks a rule
  std::string detail;      // for a fault: what was seen, start by start
};

class CrashSweepTest : public LauncherTest {
 protected:
  // SetUp also makes the test process the parent of every orphan among the
  // processes it starts (see descendants.h).
  void SetUp() override;

  // prepare makes the test's folders fresh: the installation of 1.1.18 and
  // the staged release 2.0.0 with `scenario`'s plan. Both have a file that
  // the other version has with other contents, and 2.0.0 one file more.
  void prepare(const Scenario& scenario);

  // calls_of_one_update runs one update without a kill and returns how many
  // system calls kill_at_syscall counted; it fails the test when that
  // update did not end as an uninterrupted one must.
  std::uint64_t calls_of_one_update(const Scenario& scenario);

  // crash_point runs the crash point `at` of `scenario` and classifies it.
  PointResult crash_point(const Scenario& scenario, std::uint64_t at);

  // sweep runs the crash points 1..`calls` that the environment selects
  // (see crash_sweep_test.cpp), prints the outcome table and fails the
  // test for every fault.
  void sweep(const Scenario& scenario, std::uint64_t calls, std::uint64_t stride);

 private:
  struct StartSeen {
    int exit_code = -1;
    std::uint64_t engine_starts = 0;
    std::uint64_t installer_runs = 0;
    bool settled_in_time = true;
    std::string message;  // what the start showed (standard error)
  };

  Observation observe() const;
  std::string installer() const { return update_folder() + "/zenk-setup.exe"; }
  // take_engine_starts returns how many starts the fake engine has recorded
  // and removes the record, which lies in the installation and would make
  // the next check report it as added.
  std::uint64_t take_engine_starts();
  std::uint64_t installer_runs() const;
  // settle waits until every process that the test started, and each one
  // they started, has ended (the worker's self-delete command is ended at
  // once: its pause is not part of the update). It gives up
  // after `limit`, or at once when the installer has run more than
  // `most_installer_runs` times since `runs_before`; then it kills what is
  // left and returns false.
  bool settle(std::chrono::seconds limit, std::uint64_t runs_before,
              std::uint64_t most_installer_runs);
  void kill_leftovers();
  StartSeen normal_start();
};

// The label of an observation: version, intact or damaged, staged or not.
std::string describe(const Observation& seen);

}  // namespace zenk::launcher::testing

#endif  // ZENK_LAUNCHER_TESTS_CRASH_SWEEP_CRASH_SWEEP_H_
