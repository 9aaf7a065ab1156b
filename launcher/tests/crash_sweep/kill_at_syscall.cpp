// kill_at_syscall runs a program and kills one process that it starts at
// that process's Nth system call: the crash points of the update sweep.
//
//   kill_at_syscall --victim PREFIX [--also NAME] [--at N] -- PROGRAM [ARGUMENT...]
//
// PROGRAM and the processes it starts are followed (ptrace) until they
// execute a program of their own. The first one that executes a file whose
// name begins with PREFIX is the victim; from then on the entries into system
// calls of all its threads are counted. With --also, a child of the victim
// that executes a file called NAME joins it: its calls count too, and it is
// killed together with the victim. Every other process is let go at its exec
// and runs on untraced.
//
// At the Nth entry (counted from 1), before that call runs, the joined
// children and then the victim are sent SIGKILL. The program then prints
// "killed at N" and ends once the processes it followed are gone or let go;
// when the count never reaches N (N 0 or too large) it prints "ended after M"
// with the number of calls counted. Exit status 0, 2 for a bad command line,
// 3 when tracing fails.
//
// Counting across threads: the victim hashes files on several threads, so
// the Nth call of two runs need not be the same call; the total and the
// phases it walks through are what the sweep relies on.
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kBadUsage = 2;
constexpr int kTraceFailed = 3;

constexpr long kFollowOptions = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC |
                                PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                                PTRACE_O_TRACECLONE;

enum class Role {
  kFollowed,  // not yet executed a program of its own: watched for its exec
  kCounted,   // a thread of the victim or of a joined child
};

struct Tracee {
  Role role = Role::kFollowed;
  pid_t process = 0;       // its thread group
  pid_t parent = 0;        // the thread group that started it
  bool started = false;    // its first stop (the attach stop) has been seen
};

struct Options {
  std::string victim_prefix;
  std::string also_name;
  std::uint64_t at = 0;
  std::vector<char*> program;  // null-terminated
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return std::nullopt;
    if (arg == "--victim") {
      options.victim_prefix = argv[++i];
    } else if (arg == "--also") {
      options.also_name = argv[++i];
    } else if (arg == "--at") {
      char* end = nullptr;
      options.at = std::strtoull(argv[++i], &end, 10);
      if (end == nullptr || *end != '\0') return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (i >= argc || options.victim_prefix.empty()) return std::nullopt;
  for (; i < argc; ++i) options.program.push_back(argv[i]);
  options.program.push_back(nullptr);
  return options;
}

std::string executable_name(pid_t process) {
  char buffer[4096];
  const std::string link = "/proc/" + std::to_string(process) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string_view path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

class Tracer {
 public:
  explicit Tracer(Options options) : options_(std::move(options)) {}

  int run() {
    const pid_t root = ::fork();
    if (root < 0) return fail("fork");
    if (root == 0) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);
      ::execv(options_.program[0], options_.program.data());
      std::perror("kill_at_syscall: exec");
      ::_exit(127);
    }
    int status = 0;
    if (::waitpid(root, &status, 0) != root || !WIFSTOPPED(status)) return fail("first stop");
    if (::ptrace(PTRACE_SETOPTIONS, root, nullptr, kFollowOptions) != 0) return fail("options");
    tracees_[root] = Tracee{Role::kFollowed, root, 0, true};
    root_ = root;
    resume(root, 0);
    for (;;) {
      const pid_t tid = ::waitpid(-1, &status, __WALL);
      if (tid < 0) {
        if (errno == EINTR) continue;
        if (errno == ECHILD) break;
        return fail("wait");
      }
      handle(tid, status);
    }
    if (killed_) {
      std::printf("killed at %llu\n", static_cast<unsigned long long>(options_.at));
    } else {
      std::printf("ended after %llu\n", static_cast<unsigned long long>(count_));
    }
    return 0;
  }

 private:
  int fail(const char* what) {
    std::fprintf(stderr, "kill_at_syscall: %s: %s\n", what, std::strerror(errno));
    return kTraceFailed;
  }

  void resume(pid_t tid, int signal) {
    const auto found = tracees_.find(tid);
    const bool counted = found != tracees_.end() && found->second.role == Role::kCounted;
    (void)::ptrace(counted ? PTRACE_SYSCALL : PTRACE_CONT, tid, nullptr,
                   reinterpret_cast<void*>(static_cast<long>(signal)));
  }

  void let_go(pid_t tid) {
    (void)::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    tracees_.erase(tid);
  }

  void handle(pid_t tid, int status) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      tracees_.erase(tid);
      return;
    }
    if (!WIFSTOPPED(status)) return;
    auto found = tracees_.find(tid);
    if (found == tracees_.end()) {
      // A new thread or process whose attach stop came before its
      // creator's event: it is resumed once that event has named it.
      early_stops_.insert(tid);
      return;
    }
    Tracee& tracee = found->second;
    const int signal = WSTOPSIG(status);
    const int event = status >> 16;
    if (signal == (SIGTRAP | 0x80)) {
      on_syscall_stop(tid);
      return;
    }
    if (signal == SIGTRAP && event != 0) {
      on_event(tid, tracee, event);
      return;
    }
    if (!tracee.started && signal == SIGSTOP) {
      tracee.started = true;
      resume(tid, 0);
      return;
    }
    resume(tid, signal);  // a signal for the program: deliver it
  }

  void on_syscall_stop(pid_t tid) {
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY && !killed_) {
      ++count_;
      if (count_ == options_.at) {
        kill_victim();
        return;  // stays stopped until SIGKILL takes it
      }
    }
    resume(tid, 0);
  }

  void kill_victim() {
    killed_ = true;
    std::set<pid_t> joined;
    for (const auto& [tid, tracee] : tracees_) {
      if (tracee.process != victim_ && (tracee.role == Role::kCounted || tracee.parent == victim_)) {
        joined.insert(tracee.process);
      }
    }
    if (options_.also_name.empty()) joined.clear();
    for (const pid_t process : joined) ::kill(process, SIGKILL);
    ::kill(victim_, SIGKILL);
  }

  void on_event(pid_t tid, Tracee& tracee, int event) {
    if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK ||
        event == PTRACE_EVENT_CLONE) {
      unsigned long message = 0;
      (void)::ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &message);
      const auto child = static_cast<pid_t>(message);
      Tracee born;
      const bool thread = event == PTRACE_EVENT_CLONE && thread_of(child, tracee.process);
      born.role = thread ? tracee.role : Role::kFollowed;
      born.process = thread ? tracee.process : child;
      born.parent = thread ? tracee.parent : tracee.process;
      tracees_[child] = born;
      if (early_stops_.erase(child) != 0) {
        tracees_[child].started = true;
        resume(child, 0);
      }
      resume(tid, 0);
      return;
    }
    if (event == PTRACE_EVENT_EXEC) {
      on_exec(tid, tracee);
      return;
    }
    resume(tid, 0);
  }

  void on_exec(pid_t tid, Tracee& tracee) {
    if (tid == root_ && !root_executed_) {
      root_executed_ = true;  // PROGRAM itself
      resume(tid, 0);
      return;
    }
    const std::string name = executable_name(tid);
    if (victim_ == 0 && name.starts_with(options_.victim_prefix)) {
      victim_ = tid;
      tracee.role = Role::kCounted;
      tracee.process = tid;
      resume(tid, 0);
      return;
    }
    if (victim_ != 0 && !killed_ && tracee.parent == victim_ && !options_.also_name.empty() &&
        name == options_.also_name) {
      tracee.role = Role::kCounted;
      resume(tid, 0);
      return;
    }
    let_go(tid);
  }

  static bool thread_of(pid_t tid, pid_t process) {
    // /proc/<process>/task/<tid> exists only for a thread of that process.
    const std::string path =
        "/proc/" + std::to_string(process) + "/task/" + std::to_string(tid);
    return ::access(path.c_str(), F_OK) == 0;
  }

  Options options_;
  std::map<pid_t, Tracee> tracees_;
  std::set<pid_t> early_stops_;
  pid_t root_ = 0;
  bool root_executed_ = false;
  pid_t victim_ = 0;
  std::uint64_t count_ = 0;
  bool killed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: kill_at_syscall --victim PREFIX [--also NAME] [--at N] -- PROGRAM "
                 "[ARGUMENT...]\n");
    return kBadUsage;
  }
  return Tracer(std::move(*options)).run();
}
