/*
 * Lets a test process see and clear away the programs it started, even those whose own parent has
 * gone. Once the process has made itself the subreaper, orphaned descendants become its children.
 * One waitpid loop can then tell when none is left, and one scan of /proc can list those still
 * running.
 */
#include "launcher/tests/crash_sweep/descendants.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace zenk::launcher::testing {

bool adopt_orphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

bool reap_children() {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) continue;
    if (ended < 0 && errno == EINTR) continue;
    // ECHILD is the one answer that means no child remains; waitpid returns 0 while some still
    // run, which gives false.
    return ended < 0 && errno == ECHILD;
  }
}

std::vector<platform::ProcessImage> live_children() {
  std::vector<platform::ProcessImage> children;
  struct CloseDir {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> proc(::opendir("/proc"));
  if (!proc) return children;
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file("/proc/" + name + "/stat");
    std::stringstream text;
    text << stat_file.rdbuf();
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::string stat = text.str();
    // In "12 (a) b) S 7" the last parenthesis leaves " S 7": state S, parent 7.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    // A zombie has already ended and only waits for reap_children.
    if (parent != self || state == "Z") continue;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + name + "/exe", ec);
    children.push_back({static_cast<std::uint32_t>(std::stoul(name)), ec ? "" : exe.string()});
  }
  return children;
}

void kill_process(std::uint32_t id) { ::kill(static_cast<pid_t>(id), SIGKILL); }

}  // namespace zenk::launcher::testing
