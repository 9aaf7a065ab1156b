// The processes that a test starts, and every process that they start in
// turn, kept as descendants of the test process (Linux: a child subreaper),
// so that "all of them have ended" is known exactly: polling the process
// list misses a process whose id, reused, sorts before one that just ended.
#ifndef ZENK_LAUNCHER_TESTS_CRASH_SWEEP_DESCENDANTS_H_
#define ZENK_LAUNCHER_TESTS_CRASH_SWEEP_DESCENDANTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/process.h"

namespace zenk::launcher::testing {

// adopt_orphans makes the calling process the new parent of every
// descendant whose own parent ends. False when the system refuses.
bool adopt_orphans();

// reap_children collects the children that have ended and returns true when
// no child is left. Call it only while no other code of the process waits
// for a child of its own.
bool reap_children();

// live_children returns the running children of the calling process, with
// the paths of their executables (empty when they cannot be read).
std::vector<platform::ProcessImage> live_children();

// kill_process sends SIGKILL to the process `id`.
void kill_process(std::uint32_t id);

}  // namespace zenk::launcher::testing

#endif  // ZENK_LAUNCHER_TESTS_CRASH_SWEEP_DESCENDANTS_H_
