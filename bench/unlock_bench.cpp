// "unlock" through the call frame next to the Argon2id computation it
// contains (password_key with the enrolment settings: 128 MiB, 3 passes,
// 1 lane), on the session of vault_session.h. The difference is the rest of
// an unlock: the device key, the vault file's checks, the TOTP check and the
// new file. The same program is built for Windows; wine_rows_bench runs both
// builds and compares them, reading the "unlock_seconds=" line.
//
// usage: unlock_bench [--rounds N]   (default 5, after one unmeasured round)
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_line.h"
#include "bench/run_timing.h"
#include "bench/vault_session.h"
#include "common/crypto/argon2id.h"
#include "vault/src/vault/vault_file.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double seconds_of(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  else if (argc != 1) return std::fputs("usage: unlock_bench [--rounds N]\n", stderr), 2;

  const std::string unlock_request = zenk::bench::enrolled_unlock_request();
  if (unlock_request.empty()) return std::fputs("unlock_bench: enrolment failed\n", stderr), 1;

  bool failed = false;
  const auto unlock = [&] {
    if (zenk::testing::call_text(unlock_request).find(R"("ok":true)") == std::string::npos) failed = true;
  };
  constexpr std::array<std::uint8_t, 16> kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto password_key = [&] {
    if (!zenk::crypto::password_key(zenk::crypto::as_bytes(zenk::bench::kSessionPassword), kSalt,
                                    zenk::vault::kEnrolmentArgon2Params)) {
      failed = true;
    }
  };

  (void)seconds_of(unlock);
  (void)seconds_of(password_key);
  std::vector<double> unlocks, keys;
  for (int r = 0; r < rounds; ++r) {
    unlocks.push_back(seconds_of(unlock));
    keys.push_back(seconds_of(password_key));
  }
  if (failed) return std::fputs("unlock_bench: an unlock or password_key failed\n", stderr), 1;

  const double u = zenk::bench::median(unlocks), k = zenk::bench::median(keys);
  std::printf("unlock through zv_call   %8.1f ms  (median of %d)\n", u * 1e3, rounds);
  std::printf("password_key alone       %8.1f ms\n", k * 1e3);
  std::printf("unlock_seconds=%.6f\n", u);
  zenk::bench::print_bench_line("unlock (Argon2id 128 MiB, 3 passes)", zenk::bench::format_seconds(u),
                                "its password_key alone " + zenk::bench::format_seconds(k), u / k,
                                "-");
  return 0;
}
