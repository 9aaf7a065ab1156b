// zv --repl keeps no copy of a request once it has been answered: after an
// enrolment and "lock", the memory of the running zv (read through
// /proc/PID/mem while it waits for its next line) holds the Primary
// Password nowhere, in particular not in a stdio buffer of standard input.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/core/eventually.h"
#include "testing/support/temp_home.h"

namespace {

constexpr std::string_view kPassword = "zv-repl-password-4b1d9e77c2";

// The number of times `needle` occurs in the readable, writable memory of
// process `pid`.
int occurrences_in_memory(pid_t pid, std::string_view needle) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  EXPECT_GE(mem, 0) << std::strerror(errno);
  int found = 0;
  std::string line;
  while (mem >= 0 && std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3) continue;
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    std::string bytes(end - start, '\0');
    const ssize_t n = pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(start));
    if (n <= 0) continue;
    bytes.resize(static_cast<std::size_t>(n));
    for (std::size_t at = bytes.find(needle); at != std::string::npos;
         at = bytes.find(needle, at + 1)) {
      ++found;
    }
  }
  if (mem >= 0) close(mem);
  return found;
}

// Whether process `pid` is blocked in read(2) on its standard input: the
// system call number 0 (read, x86-64) with file descriptor 0.
bool waits_for_input(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd;
  return static_cast<bool>(syscall >> number >> fd) && number == "0" && fd == "0x0";
}

TEST(ZvRepl, NoCopyOfTheRequestStaysAfterItIsAnswered) {
  zenk::testing::TempHome home;
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    alarm(60);
    execl(ZENK_ZV_PATH, ZENK_ZV_PATH, "--repl", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const std::string requests = std::string(R"({"op":"enroll_begin","password":")") +
                               std::string(kPassword) + "\"}\n" + R"({"op":"lock"})" + "\n";
  ASSERT_EQ(write(in[1], requests.data(), requests.size()),
            static_cast<ssize_t>(requests.size()));

  // Two replies: the offer and the lock.
  std::string replies;
  char buffer[4096];
  while (std::count(replies.begin(), replies.end(), '\n') < 2) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    replies.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(replies.find(R"("uri":"otpauth://)"), std::string::npos) << replies;
  EXPECT_NE(replies.find(R"({"ok":true})"), std::string::npos) << replies;

  // The replies come before zv has finished with their requests: look only
  // once it waits in read(2) on standard input for its next line.
  EXPECT_TRUE(zenk::testing::eventually([&] { return waits_for_input(pid); }))
      << "zv never went back to reading its input";
  EXPECT_EQ(occurrences_in_memory(pid, kPassword), 0);

  close(in[1]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
