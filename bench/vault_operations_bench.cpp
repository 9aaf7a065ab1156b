// The vault operations through the call frame (zenk::ffi::call, the body of
// zv_call), timed:
//
//  - "status" latency while unlocks run on other threads. Argon2id (128 MiB)
//    runs with no slot lock held, so the goal is a 99th percentile under one
//    millisecond however many unlocks are in flight.
//  - "seal" and "open" of a 1 KiB record per second, next to the raw
//    AES-256-GCM plus key-commitment HMAC of the same work; the ratio is the
//    cost of the JSON request and reply, the slot lock and the blob encoding.
//
// A plain timing program (percentiles need every sample, not a mean), on
// the session of vault_session.h.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_line.h"
#include "bench/vault_session.h"
#include "common/crypto/sealed.h"
#include "common/platform/random.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using zenk::testing::reply_member;
using zenk::testing::Request;
// Every call goes through the static call frame.
std::string call(std::string_view request) { return zenk::testing::call_text(request); }

constexpr std::size_t kRecordBytes = 1024;

struct Percentiles {
  double p50_us, p99_us, max_us;
  std::size_t samples;
};

Percentiles percentiles(std::vector<SteadyClock::duration>& samples) {
  std::sort(samples.begin(), samples.end());
  auto us = [](SteadyClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  };
  if (samples.empty()) return {0, 0, 0, 0};
  return {us(samples[samples.size() / 2]), us(samples[samples.size() * 99 / 100]),
          us(samples.back()), samples.size()};
}

// "status" latencies, one sample every 50 us, taken while `unlock_threads`
// threads run "unlock" back to back (none: idle). Only samples taken while
// an unlock is in flight count.
// Returns the 99th percentile in microseconds.
double status_latency(const std::string& unlock_request, int unlock_threads) {
  constexpr std::size_t kSamples = 20000;
  std::atomic<bool> stop{false};
  std::atomic<int> in_flight{0};
  std::atomic<int> unlocks_done{0};
  std::vector<std::jthread> unlockers;
  for (int i = 0; i < unlock_threads; ++i) {
    unlockers.emplace_back([&] {
      while (!stop.load()) {
        in_flight.fetch_add(1);
        const std::string reply = call(unlock_request);
        in_flight.fetch_sub(1);
        if (reply.find(R"("ok":true)") == std::string::npos) std::fputs("unlock failed\n", stderr);
        unlocks_done.fetch_add(1);
      }
    });
  }
  while (unlock_threads > 0 && in_flight.load() == 0) std::this_thread::yield();

  std::vector<SteadyClock::duration> samples;
  samples.reserve(kSamples);
  const auto started = SteadyClock::now();
  while (samples.size() < kSamples) {
    const bool busy = in_flight.load() > 0;
    const auto t0 = SteadyClock::now();
    const std::string reply = call(R"({"op":"status"})");
    const auto t1 = SteadyClock::now();
    if (reply.empty()) std::fputs("status failed\n", stderr);
    if (unlock_threads == 0 || (busy && in_flight.load() > 0)) samples.push_back(t1 - t0);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
  stop.store(true);
  unlockers.clear();

  const Percentiles p = percentiles(samples);
  std::printf("status, %d unlock thread(s): p50 %7.1f us  p99 %7.1f us  max %8.1f us  "
              "(%zu samples in %.1f s, %d unlocks)%s\n",
              unlock_threads, p.p50_us, p.p99_us, p.max_us, p.samples, seconds,
              unlocks_done.load(), p.p99_us < 1000.0 ? "" : "  ABOVE THE 1 ms GOAL");
  return p.p99_us;
}

template <typename Work>
double seconds_per_op(std::size_t count, Work&& work) {
  const auto t0 = SteadyClock::now();
  for (std::size_t i = 0; i < count; ++i) work();
  return std::chrono::duration<double>(SteadyClock::now() - t0).count() / static_cast<double>(count);
}

void report(const char* what, double through_call, double raw) {
  std::printf("%-5s 1 KiB: zv_call %8.0f /s (%6.2f us)  raw %8.0f /s (%6.2f us)  overhead x%.2f\n",
              what, 1.0 / through_call, through_call * 1e6, 1.0 / raw, raw * 1e6,
              through_call / raw);
}

void seal_and_open() {
  constexpr std::size_t kCount = 20000;
  std::string text(kRecordBytes, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string seal_request = Request("seal").text("ctx", "login").text("text", text).str();
  const std::string blob = reply_member(call(seal_request), "blob");
  const std::string open_request = Request("open").text("blob", blob).str();
  if (blob.empty() || reply_member(call(open_request), "text") != text) {
    std::fputs("seal/open through the call frame failed\n", stderr);
    return;
  }
  const double seal_call = seconds_per_op(kCount, [&] { (void)call(seal_request); });
  const double open_call = seconds_per_op(kCount, [&] { (void)call(open_request); });

  // The same cryptographic work: AES-256-GCM of 1 KiB under a data key with
  // the record's associated data, and the key commitment HMAC.
  std::vector<std::uint8_t> key(32);
  std::vector<std::uint8_t> vault_id(16);
  (void)zenk::platform::random_bytes(key);
  (void)zenk::platform::random_bytes(vault_id);
  std::vector<std::uint8_t> ad;
  const std::string_view label = "zenk-vault record v1";
  ad.insert(ad.end(), label.begin(), label.end());
  ad.push_back(0);
  ad.insert(ad.end(), vault_id.begin(), vault_id.end());
  ad.push_back(0);
  const std::string_view context = "login";
  ad.insert(ad.end(), context.begin(), context.end());
  const auto plaintext = zenk::crypto::as_bytes(text);
  auto sealed = zenk::crypto::seal_bytes(key, plaintext, ad);
  if (!sealed) return;
  const double seal_raw = seconds_per_op(kCount, [&] {
    auto s = zenk::crypto::seal_bytes(key, plaintext, ad);
    if (!s) std::fputs("seal_bytes failed\n", stderr);
  });
  const double open_raw = seconds_per_op(kCount, [&] {
    auto p = zenk::crypto::open_bytes(key, *sealed, ad);
    if (!p) std::fputs("open_bytes failed\n", stderr);
  });
  report("seal", seal_call, seal_raw);
  report("open", open_call, open_raw);
  using zenk::bench::format_seconds;
  zenk::bench::print_bench_line("seal 1 KiB through zv_call", format_seconds(seal_call),
                                "raw AES-GCM + HMAC " + format_seconds(seal_raw),
                                seal_call / seal_raw, "-");
  zenk::bench::print_bench_line("open 1 KiB through zv_call", format_seconds(open_call),
                                "raw AES-GCM + HMAC " + format_seconds(open_raw),
                                open_call / open_raw, "-");
}

}  // namespace

int main() {
  const std::string unlock_request = zenk::bench::enrolled_unlock_request();
  if (unlock_request.empty()) {
    std::fputs("enrolment failed\n", stderr);
    return 1;
  }

  const double idle = status_latency(unlock_request, 0);
  (void)status_latency(unlock_request, 1);
  const double busy = status_latency(unlock_request, 4);
  zenk::bench::print_bench_line("\"status\" p99 during 4 running unlocks",
                                zenk::bench::format_seconds(busy / 1e6),
                                "idle \"status\" p99 " + zenk::bench::format_seconds(idle / 1e6),
                                busy / idle, "ours < 1 ms");
  seal_and_open();
  return 0;
}
