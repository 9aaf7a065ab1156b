// A vault session through the call frame (zenk::ffi::call, the body of
// zv_call) for the benchmarks: a fixed test clock and an in-memory device
// key provider, so that a benchmark never touches the user's own device key,
// and an enrolled vault whose unlock request succeeds every time it is sent.
// Requests, replies and codes are the testing core's.
#ifndef ZENK_BENCH_VAULT_SESSION_H_
#define ZENK_BENCH_VAULT_SESSION_H_

#include <cstdint>
#include <string>

#include "common/device_key/device_key.h"
#include "common/platform/clock.h"
#include "testing/core/authenticator.h"
#include "testing/core/call_text.h"
#include "testing/core/fake_device_key.h"
#include "testing/core/replies.h"
#include "testing/core/requests.h"

namespace zenk::bench {

inline constexpr std::uint64_t kSessionNow = 1'750'000'020;  // the start of a TOTP step
inline constexpr char kSessionPassword[] = "correct horse battery staple";

// Installs the fixed clock and the in-memory provider, enrols a vault and
// returns an unlock request for it that succeeds every time (the file of the
// enrolment with the next step's code; the vault is left unlocked), or ""
// when enrolment failed.
inline std::string enrolled_unlock_request() {
  static const zenk::testing::FakeDeviceKeyProvider provider;
  platform::set_device_key_provider_for_testing(&provider);
  platform::set_clock_for_testing(+[]() noexcept { return kSessionNow; });
  using zenk::testing::call_text;
  using zenk::testing::otpauth_uri_code;
  using zenk::testing::reply_member;
  using zenk::testing::Request;
  const std::string uri = reply_member(
      call_text(Request("enroll_begin").text("password", kSessionPassword).str()), "uri");
  const std::uint64_t step = kSessionNow / 30;
  const std::string file = reply_member(
      call_text(Request("enroll_confirm").text("code", otpauth_uri_code(uri, step)).str()), "file");
  if (file.empty()) return {};
  return Request("unlock")
      .text("file", file)
      .text("password", kSessionPassword)
      .text("code", otpauth_uri_code(uri, step + 1))
      .str();
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_VAULT_SESSION_H_
