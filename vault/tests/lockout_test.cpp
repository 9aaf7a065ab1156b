// Attempt counting and lockout through the call frame, on a test clock: the
// files that "unlock" and "reauth" return carry the count and the lock.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vault/tests/core_vault_fixture.h"

namespace zenk::testing {
namespace {

using LockoutTest = CoreVaultTest;

TEST_F(LockoutTest, FailuresLockOnADoublingScheduleUpToAnHour) {
  const Enrolled vault = enrol();
  const std::uint64_t confirmed_step = step();
  call_text(R"({"op":"lock"})");
  std::string file = vault.file;
  advance(kPeriod);

  // "failures" after each failed attempt and the lock it sets, in seconds
  // from the failing attempt.
  struct Row {
    std::uint64_t failures;
    std::uint64_t lock;
  };
  constexpr Row kSchedule[] = {
      {1, 0},     {2, 0},     {3, 0},     {4, 0},      {5, 30},    {6, 60},    {7, 120},
      {8, 240},   {9, 480},   {10, 960},  {11, 1920},  {12, 3600}, {13, 3600},
  };
  for (const Row& row : kSchedule) {
    SCOPED_TRACE(row.failures);
    const FileState before = file_state(file);
    if (before.locked_until == 0) {
      advance(1);
    } else {
      // One second before the end of the lock nothing is evaluated, even
      // with the right password and code: "rate", the file as it was.
      set_now(before.locked_until - 1);
      for (const char* op : {"unlock", "reauth"}) {
        const std::string reply_text =
            attempt(op, file, kPassword, vault.authenticator.code(step()));
        const json::Value reply = parse_json(reply_text);
        EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file", "until"}));
        EXPECT_EQ(member_text(reply, "error"), "rate");
        EXPECT_EQ(member_text(reply, "file"), file);
        EXPECT_EQ(reply.find("until")->as_u64(), before.locked_until);
      }
      EXPECT_EQ(status(), status_text(false, false));
      // At exactly "locked_until" the attempt is evaluated again.
      set_now(before.locked_until);
    }
    // Both kinds of failure count: a wrong password with the right code, and
    // the right password with a wrong code.
    const bool wrong_password = row.failures % 2 == 1;
    const std::string code = wrong_password ? vault.authenticator.code(step())
                                            : vault.authenticator.wrong_code(step());
    const std::string reply_text =
        attempt("unlock", file, wrong_password ? "correct horse battery" : kPassword, code);
    const json::Value reply = parse_json(reply_text);
    EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file"}));
    EXPECT_EQ(member_text(reply, "error"), "wrong");
    file = member_text(reply, "file");
    EXPECT_EQ(file_state(file),
              (FileState{confirmed_step, row.failures, row.lock == 0 ? 0 : now() + row.lock}));
  }

  // A success once the last lock has run out clears the count and the lock.
  set_now(file_state(file).locked_until);
  const json::Value reply =
      parse_json(attempt("unlock", file, kPassword, vault.authenticator.code(step())));
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  EXPECT_EQ(file_state(member_text(reply, "file")), (FileState{step(), 0, 0}));
  EXPECT_EQ(status(), status_text(false, true));
}

TEST_F(LockoutTest, ReauthCountsLikeUnlockAndLeavesTheSlotAlone) {
  const Enrolled vault = enrol();
  call_text(R"({"op":"lock"})");
  advance(kPeriod);
  std::string file = vault.file;
  json::Value reply = parse_json(attempt("reauth", file, kPassword, vault.authenticator.wrong_code(step())));
  EXPECT_EQ(member_text(reply, "error"), "wrong");
  file = member_text(reply, "file");
  EXPECT_EQ(file_state(file).failures, 1u);

  reply = parse_json(attempt("reauth", file, kPassword, vault.authenticator.code(step())));
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  EXPECT_EQ(file_state(member_text(reply, "file")), (FileState{step(), 0, 0}));
  EXPECT_EQ(status(), status_text(false, false));
}

}  // namespace
}  // namespace zenk::testing
