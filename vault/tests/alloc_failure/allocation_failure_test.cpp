// No allocation failure under zv_call ends the process: a vault session and
// the update operations through the static call frame (the body of
// zv_call), with each step run again in a child process for every N where
// exactly the Nth allocation of the step fails (every N up to kDenseLimit,
// then an even sample up to the step's allocation count). Each child must
// give a valid reply (a JSON object, or the documented null of length 0)
// and leave the slots as they were before the step or as the step leaves
// them; an unlocked vault must still open a record sealed earlier.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/hex.h"
#include "common/crypto/init.h"
#include "common/crypto/sha256.h"
#include "common/json/reader.h"
#include "common/platform/clock.h"
#include "testing/core/call_text.h"
#include "testing/support/vault_calls.h"
#include "vault/src/ffi/call_frame.h"
#include "testing/failing_malloc/failing_allocator.h"
#include "vault/tests/update_client.h"

namespace zenk::testing {
namespace {

constexpr std::size_t kDenseLimit = 300;     // every N up to here
constexpr std::size_t kSparseSamples = 100;  // then this many more, evenly spread
constexpr int kChildren = 4;                 // child processes at once
constexpr unsigned kChildSeconds = 120;      // a child that hangs is killed

constexpr char kPassword[] = "correct horse battery staple";
constexpr char kPlaintext[] = "a record that must stay readable";
constexpr std::uint64_t kStart = 1'750'000'020;

std::atomic<std::uint64_t> g_now{kStart};
std::uint64_t test_clock() noexcept { return g_now.load(); }

// What one child saw: the reply's kind ("json", "null" or "bad: ..."), the
// status reply afterwards and whether the sealed record still opened.
struct Outcome {
  std::size_t fail_at = 0;
  int wait_status = 0;
  std::string text;
};

std::string status() { return call_text(R"({"op":"status"})"); }

// The child's side: one call with allocation `fail_at` failing, then the
// checks; writes its findings to `out` and ends without running the parent's
// exit handlers (which would remove the shared temp home).
[[noreturn]] void run_child(int out, std::size_t fail_at, const std::string& request,
                            const std::string& blob) {
  alarm(kChildSeconds);
  std::size_t length = 0;
  alloc::arm(fail_at);
  std::uint8_t* reply = ffi::call(reinterpret_cast<const std::uint8_t*>(request.data()),
                                  request.size(), &length);
  const std::size_t count = alloc::disarm();
  std::string kind;
  if (length == 0) {
    kind = "null";
  } else {
    const std::string_view text(reinterpret_cast<const char*>(reply), length);
    auto value = json::parse(text, json::Duplicates::kRefuse);
    kind = value && value->is_object() ? "json" : "bad: " + std::string(text.substr(0, 80));
  }
  ffi::free_reply(reply, length);
  const std::string slots = status();
  std::string opened = "-";
  if (!blob.empty() && slots.find(R"("unlocked":true)") != std::string::npos) {
    auto value = json::parse(call_text(Request("open").text("blob", blob).str()),
                             json::Duplicates::kRefuse);
    opened = value && member_text(*value, "text") == kPlaintext ? "opens" : "does not open";
  }
  const std::string report =
      kind + "\n" + slots + "\n" + opened + "\n" + std::to_string(count) + "\n";
  (void)!write(out, report.data(), report.size());
  _exit(0);
}

struct Running {
  pid_t pid;
  int out;
  std::size_t fail_at;
};

Outcome collect(const Running& child) {
  Outcome outcome;
  outcome.fail_at = child.fail_at;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(child.out);
  waitpid(child.pid, &outcome.wait_status, 0);
  return outcome;
}

std::vector<Outcome> run_children(const std::vector<std::size_t>& fail_points,
                                  const std::string& request, const std::string& blob) {
  std::vector<Outcome> outcomes;
  std::vector<Running> running;
  for (std::size_t fail_at : fail_points) {
    if (running.size() == kChildren) {
      outcomes.push_back(collect(running.front()));
      running.erase(running.begin());
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      break;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipe_ends[0]);
      run_child(pipe_ends[1], fail_at, request, blob);
    }
    close(pipe_ends[1]);
    if (pid < 0) {
      close(pipe_ends[0]);
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      break;
    }
    running.push_back({pid, pipe_ends[0], fail_at});
  }
  for (const Running& child : running) outcomes.push_back(collect(child));
  return outcomes;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

// Every N up to kDenseLimit, then kSparseSamples more spread up to `count`.
std::vector<std::size_t> fail_points(std::size_t count) {
  std::vector<std::size_t> points;
  for (std::size_t n = 1; n <= std::min(count, kDenseLimit); ++n) points.push_back(n);
  if (count > kDenseLimit) {
    for (std::size_t i = 1; i <= kSparseSamples; ++i) {
      points.push_back(kDenseLimit + (count - kDenseLimit) * i / kSparseSamples);
    }
  }
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

class AllocationFailureTest : public ::testing::Test {
 protected:
  // As the shared library does when it is loaded (vault/src/ffi/exports.cpp).
  static void SetUpTestSuite() { ASSERT_TRUE(crypto::initialise_crypto().has_value()); }

  void SetUp() override {
    g_now = kStart;
    platform::set_clock_for_testing(&test_clock);
    call_text(R"({"op":"lock"})");
  }
  void TearDown() override {
    call_text(R"({"op":"lock"})");
    platform::set_clock_for_testing(nullptr);
  }

  // Sweeps `request` from the current state, then sends it for real and
  // returns the reply.
  std::string step(std::string_view name, const std::string& request) {
    const std::string before = status();
    // One child that only counts tells how many allocations the step makes.
    const std::vector<Outcome> counted = run_children({0}, request, blob_);
    const std::vector<std::string> counted_lines = lines(counted.front().text);
    const std::size_t count = counted_lines.size() == 4 ? std::stoul(counted_lines[3]) : 0;
    EXPECT_GT(count, 0u) << name;
    const std::vector<Outcome> outcomes = run_children(fail_points(count), request, blob_);

    const std::string reply = call_text(request);
    const std::string after = status();
    ++steps_;
    for (const Outcome& o : outcomes) {
      ++runs_;
      const std::vector<std::string> seen = lines(o.text);
      if (!WIFEXITED(o.wait_status) || seen.size() != 4) {
        ADD_FAILURE() << name << ": allocation " << o.fail_at << " of " << count << " ended the process ("
                      << (WIFSIGNALED(o.wait_status) ? strsignal(WTERMSIG(o.wait_status)) : "no report")
                      << ")";
        continue;
      }
      EXPECT_TRUE(seen[0] == "json" || seen[0] == "null")
          << name << ": allocation " << o.fail_at << " gave " << seen[0];
      EXPECT_TRUE(seen[1] == before || seen[1] == after)
          << name << ": allocation " << o.fail_at << " left the slots " << seen[1] << " (before "
          << before << ", after " << after << ")";
      EXPECT_NE(seen[2], "does not open") << name << ": allocation " << o.fail_at;
    }
    return reply;
  }

  static std::string text_of(const std::string& reply, std::string_view member) {
    auto value = json::parse(reply, json::Duplicates::kRefuse);
    return value ? member_text(*value, member) : std::string();
  }

  TempHome home_;
  std::string blob_;
  std::size_t steps_ = 0;
  std::size_t runs_ = 0;
};

TEST_F(AllocationFailureTest, AVaultSessionSurvivesEveryFailedAllocation) {
  const std::string offer = step("enroll_begin", Request("enroll_begin").text("password", kPassword).str());
  const Authenticator authenticator = Authenticator::from_uri(text_of(offer, "uri"));
  const std::uint64_t step0 = kStart / 30;
  const std::string confirmed =
      step("enroll_confirm", Request("enroll_confirm").text("code", authenticator.code(step0)).str());
  std::string file = text_of(confirmed, "file");
  ASSERT_FALSE(file.empty()) << confirmed;

  blob_ = text_of(step("seal", Request("seal").text("ctx", "site").text("text", kPlaintext).str()),
                  "blob");
  ASSERT_FALSE(blob_.empty());
  step("open", Request("open").text("blob", blob_).str());
  step("lock", R"({"op":"lock"})");

  g_now = kStart + 30;
  const std::string wrong = step("unlock wrong", Request("unlock")
                                                     .text("file", file)
                                                     .text("password", "not the password")
                                                     .text("code", authenticator.code(step0 + 1))
                                                     .str());
  file = text_of(wrong, "file");
  g_now = kStart + 60;
  const std::string right = step("unlock", Request("unlock")
                                               .text("file", file)
                                               .text("password", kPassword)
                                               .text("code", authenticator.code(step0 + 2))
                                               .str());
  file = text_of(right, "file");
  ASSERT_FALSE(file.empty()) << right;
  g_now = kStart + 90;
  step("reauth", Request("reauth")
                     .text("file", file)
                     .text("password", kPassword)
                     .text("code", authenticator.code(step0 + 3))
                     .str());
  step("status", R"({"op":"status"})");
  RecordProperty("runs", static_cast<int>(runs_));
  std::printf("%zu steps, %zu failed-allocation runs\n", steps_, runs_);
}

TEST_F(AllocationFailureTest, TheUpdateOperationsSurviveEveryFailedAllocation) {
  using update::testing::Announcement;
  const std::string installer(4000, 'x');
  const TempFolder folder;
  const std::string installer_path = folder.write("zenk-2.0.0.exe", installer);
  auto digest = crypto::sha256(crypto::ByteView(
      reinterpret_cast<const std::uint8_t*>(installer.data()), installer.size()));
  ASSERT_TRUE(digest.has_value());
  const std::string digest_hex = codec::hex_encode(*digest);

  update::testing::UpdateClient client([this](std::string_view request) {
    const std::string text(request);
    return step(text_of(text, "op"), text);
  });
  client.load({});
  client.tick();
  client.send(client.request("upd_keys").value);
  client.check(Announcement(1, "2.0.0").download(update::testing::kGoodUrl, digest_hex,
                                                 installer.size())
                   .signed_text());
  const update::testing::Reply ok = client.file_ok(installer_path);
  EXPECT_EQ(ok.ok(), true) << ok.error();
  client.install_result(json::Value::boolean(false), "the installer failed");
  client.load({client.state()});
  std::printf("%zu steps, %zu failed-allocation runs\n", steps_, runs_);
}

}  // namespace
}  // namespace zenk::testing
