// A vault session through the call frame (zenk::ffi::call, the body of
// zv_call) for the benchmarks: a fixed test clock and an in-memory device
// key provider, so that a benchmark never touches the user's own device key,
// and an enrolled vault whose unlock request succeeds every time it is sent.
#ifndef ZENK_BENCH_VAULT_SESSION_H_
#define ZENK_BENCH_VAULT_SESSION_H_

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codec/base32.h"
#include "common/device_key/device_key.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/clock.h"
#include "testing/support/call_text.h"
#include "testing/support/fake_device_key.h"
#include "vault/src/totp/totp.h"

namespace zenk::bench {

inline constexpr std::uint64_t kSessionNow = 1'750'000'020;  // the start of a TOTP step
inline constexpr char kSessionPassword[] = "correct horse battery staple";

inline std::string call(std::string_view request) { return zenk::testing::call_text(request); }

// The string member `name` of a reply, or "".
inline std::string member(std::string_view reply, std::string_view name) {
  auto value = json::parse(reply, json::Duplicates::kRefuse);
  if (!value) return {};
  const json::Value* m = value->find(name);
  if (m == nullptr || !m->is_string()) return {};
  return std::string(m->as_string().data(), m->as_string().size());
}

inline std::string request(
    std::string_view op,
    std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  json::Value v = json::Value::object();
  v.set("op", json::Value::string(op));
  for (const auto& [name, text] : members) v.set(name, json::Value::string(text));
  const json::String text = json::to_text(v);
  return std::string(text.data(), text.size());
}

// The code of `step` for the secret in an otpauth URI (the default
// parameters, which enrolment without "alg" and "digits" uses).
inline std::string code_for(std::string_view uri, std::uint64_t step) {
  const std::size_t start = uri.find("secret=") + 7;
  const std::string_view base32 = uri.substr(start, uri.find('&', start) - start);
  auto secret = codec::base32_decode<std::vector<std::uint8_t>>(base32);
  if (!secret) return {};
  auto code = totp::totp_code(*secret, step, totp::TotpParams{});
  return code ? std::string(code->data(), code->size()) : std::string();
}

// Installs the fixed clock and the in-memory provider, enrols a vault and
// returns an unlock request for it that succeeds every time (the file of the
// enrolment with the next step's code; the vault is left unlocked), or ""
// when enrolment failed.
inline std::string enrolled_unlock_request() {
  static const zenk::testing::FakeDeviceKeyProvider provider;
  platform::set_device_key_provider_for_testing(&provider);
  platform::set_clock_for_testing(+[]() noexcept { return kSessionNow; });
  const std::string uri =
      member(call(request("enroll_begin", {{"password", kSessionPassword}})), "uri");
  const std::uint64_t step = kSessionNow / 30;
  const std::string file =
      member(call(request("enroll_confirm", {{"code", code_for(uri, step)}})), "file");
  if (file.empty()) return {};
  return request("unlock",
                 {{"file", file}, {"password", kSessionPassword}, {"code", code_for(uri, step + 1)}});
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_VAULT_SESSION_H_
