// The update worker's waits, run as processes: while the process it is
// handed, or a process of the installation's engine, still runs, it starts
// no installer; once that process has ended, it goes on.
//
// The worker shows when it has reached its waits: just before them it
// removes stale worker copies from the temp folder, so the test plants one
// and watches it go. From then on, a worker without its wait would run the
// installer at once; the test looks for a while (kQuietLook) that it does
// not. A slow machine can only make the look miss a missing wait, never
// fail a working one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/platform/process.h"
#include "launcher/tests/launcher_fixture.h"

namespace zenk::launcher::testing {
namespace {

namespace fs = std::filesystem;
using ::zenk::testing::eventually;

constexpr std::chrono::seconds kQuietLook{2};

class WorkerWaitTest : public LauncherTest {
 protected:
  // A fake engine at `path` that stays until it is ended; returns once it
  // has written its record (and deleted it).
  platform::Process start_staying_engine(const std::string& path) {
    env_.set("ZENK_FAKE_ENGINE_STAY_MS", "600000");
    auto engine = platform::Process::start(path, {});
    env_.unset("ZENK_FAKE_ENGINE_STAY_MS");
    EXPECT_TRUE(engine.has_value());
    EXPECT_EQ(engine_calls(1, path).size(), 1u);
    // The record is no file of the installation, whose check would fail.
    fs::remove(path + ".calls");
    return std::move(*engine);
  }

  // Starts a worker copy for `process_id`, as start_update_worker does, and
  // returns once it has reached its waits (its stale-copy sweep is done).
  platform::Process start_worker(std::uint32_t process_id) {
    const std::string stale = temp() + "/" + program_name("zenk-updater-4000000001");
    write_text(stale, "a copy whose worker was killed");
    const std::string worker =
        place_program(ZENK_TEST_LAUNCHER, program_name("zenk-updater-test-wait"), temp());
    // The installation folder as the launcher hands it over: in the
    // system's own form, which the engine's image paths are compared with.
    std::string install_dir = install();
#if defined(_WIN32)
    std::replace(install_dir.begin(), install_dir.end(), '/', '\\');
#endif
    auto process = platform::Process::start(
        worker, {"--zenk-apply-update-run", install_dir, std::to_string(process_id)});
    EXPECT_TRUE(process.has_value());
    EXPECT_TRUE(wait_until_gone(stale)) << "the worker never swept the temp folder";
    return std::move(*process);
  }

  int installer_runs(const std::string& installer) const {
    return exists(installer + ".runs") ? std::stoi(read_text(installer + ".runs")) : 0;
  }

  // Nothing done for kQuietLook: no installer run, no result.
  void expect_nothing_done(const std::string& installer) const {
    EXPECT_FALSE(eventually(
        [&] { return installer_runs(installer) > 0 || result_text().has_value(); }, kQuietLook))
        << "the worker went on while the process it waits for still ran";
  }

  // Once the blocker has ended, the worker installs and reports.
  void expect_update_done(platform::Process& worker, const std::string& installer) {
    EXPECT_EQ(worker.wait(), true);
    EXPECT_EQ(worker.exit_code(), 0u);
    EXPECT_EQ(installer_runs(installer), 1);
    EXPECT_EQ(result_text().value_or("").find(R"("error":"","ok":true})") != std::string::npos,
              true)
        << result_text().value_or("no result.json");
    EXPECT_TRUE(wait_for_workers());
  }
};

TEST_F(WorkerWaitTest, WaitsForTheProcessItIsHanded) {
  const std::string installer = stage_update("1.1.19");
  platform::Process blocker = start_staying_engine(place_engine(root() + "/blocker"));
  platform::Process worker = start_worker(blocker.id());
  expect_nothing_done(installer);

  ASSERT_TRUE(blocker.terminate().has_value());
  EXPECT_EQ(blocker.wait(), true);
  expect_update_done(worker, installer);
}

TEST_F(WorkerWaitTest, WaitsForTheEnginesProcesses) {
  const std::string installer = stage_update("1.1.19");
  platform::Process running = start_staying_engine(engine());
  platform::Process worker = start_worker(0);
  expect_nothing_done(installer);

  ASSERT_TRUE(running.terminate().has_value());
  EXPECT_EQ(running.wait(), true);
  expect_update_done(worker, installer);
}

}  // namespace
}  // namespace zenk::launcher::testing
