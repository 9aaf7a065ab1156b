// Calls on many threads at once through the call frame; meant to run under
// the thread sanitizer as well. Argon2id runs with no slot lock held, so
// "status", "seal" and "open" answer while unlocks run, and "lock" cannot
// pull the data key away from a "seal" or "open" that is using it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/core/latch.h"
#include "vault/src/ffi/slots.h"
#include "vault/tests/core_vault_fixture.h"

namespace zenk::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;
using ConcurrencyTest = CoreVaultTest;

TEST_F(ConcurrencyTest, StatusSealAndOpenAnswerWhileUnlocksRun) {
  const Enrolled vault = enrol();
  const std::string blob =
      member_text(call(Request("seal").text("ctx", "login").text("text", "x")), "blob");
  advance(kPeriod);
  const std::string code = vault.authenticator.code(step());

  // Each reader repeats one request and notes when every answer came; a
  // wrong answer is counted, not asserted, off the main thread. Readers pause
  // briefly between requests: "seal" and "open" share the unlocked-slot lock,
  // and two threads that take it back to back can starve a third.
  struct Reader {
    std::string request;
    std::string expected_prefix;
    std::vector<SteadyClock::time_point> answers;
    int wrong = 0;
  };
  std::vector<Reader> readers = {
      {R"({"op":"status"})", R"({"device":"dpapi","pending":false,"unlocked":true})", {}, 0},
      {R"({"op":"seal","ctx":"c","text":"t"})", R"({"blob":"ZNK3:)", {}, 0},
      {Request("open").text("blob", blob).str(), R"({"ctx":"login","text":"x"})", {}, 0},
  };
  std::atomic<bool> done{false};
  ::zenk::testing::Latch readers_started(static_cast<std::ptrdiff_t>(readers.size()));
  std::vector<std::jthread> reader_threads;
  for (Reader& reader : readers) {
    reader_threads.emplace_back([&reader, &done, &readers_started] {
      bool first = true;
      while (!done.load()) {
        const std::string reply = call_text(reader.request);
        reader.answers.push_back(SteadyClock::now());
        if (!reply.starts_with(reader.expected_prefix)) ++reader.wrong;
        if (first) readers_started.count_down();
        first = false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  readers_started.wait();

  // Two unlocks of copies of the same file, each one Argon2id of 128 MiB.
  struct Unlock {
    SteadyClock::time_point start;
    SteadyClock::time_point end;
    std::string reply;
  };
  std::vector<Unlock> unlocks(2);
  {
    std::vector<std::jthread> unlock_threads;
    for (Unlock& unlock : unlocks) {
      unlock_threads.emplace_back([&unlock, &vault, &code] {
        unlock.start = SteadyClock::now();
        unlock.reply = attempt("unlock", vault.file, kPassword, code);
        unlock.end = SteadyClock::now();
      });
    }
  }
  done.store(true);
  reader_threads.clear();

  for (const Unlock& unlock : unlocks) {
    EXPECT_NE(unlock.reply.find(R"(,"ok":true})"), std::string::npos) << unlock.reply.substr(0, 80);
    // Answers that came in the middle half of the unlock, well inside its
    // Argon2id: a reader held up by a lock would have none there.
    const auto quarter = (unlock.end - unlock.start) / 4;
    for (const Reader& reader : readers) {
      const auto during = std::count_if(reader.answers.begin(), reader.answers.end(),
                                        [&](SteadyClock::time_point t) {
                                          return t > unlock.start + quarter &&
                                                 t < unlock.end - quarter;
                                        });
      EXPECT_GT(during, 0) << reader.request;
    }
  }
  for (const Reader& reader : readers) EXPECT_EQ(reader.wrong, 0) << reader.request;
}

TEST_F(ConcurrencyTest, LockRacesSealAndOpen) {
  // The slot is refilled directly, with the same vault each time, so the
  // race needs no Argon2id: every answer is the record or "locked".
  auto unlocked_vault = [] {
    vault::UnlockedVault v;
    v.vault_id.fill(0x11);
    v.data_key = crypto::SecretBytes(std::vector<std::uint8_t>(32, 0x42));
    return v;
  };
  ffi::unlocked_slot().put(unlocked_vault());
  constexpr int kUsers = 4;
  constexpr int kRecordsPerUser = 500;
  constexpr char kLocked[] = R"({"error":"locked"})";

  std::atomic<int> wrong{0};
  std::atomic<int> users_left{kUsers};
  std::jthread locker([&] {
    while (users_left.load() > 0) {
      if (call_text(R"({"op":"lock"})") != R"({"ok":true})") ++wrong;
      std::this_thread::yield();
      ffi::unlocked_slot().put(unlocked_vault());
      std::this_thread::yield();
    }
  });
  {
    std::vector<std::jthread> users;
    for (int t = 0; t < kUsers; ++t) {
      users.emplace_back([&, t] {
        const std::string text = "record of thread " + std::to_string(t);
        const std::string opened = R"({"ctx":"c","text":")" + text + R"("})";
        for (int i = 0; i < kRecordsPerUser; ++i) {
          const std::string sealed = call_text(Request("seal").text("ctx", "c").text("text", text));
          if (sealed == kLocked) continue;
          const std::string blob = member_text(parse_json(sealed), "blob");
          const std::string reply = call_text(Request("open").text("blob", blob));
          if (reply != opened && reply != kLocked) ++wrong;
        }
        users_left.fetch_sub(1);
      });
    }
  }
  locker.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zenk::testing
