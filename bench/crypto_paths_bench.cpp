// The crypto that differed between the targets, timed alone: Ed25519
// verification (libsodium's strict verifier) and Argon2id with the enrolment
// settings (128 MiB, 3 passes, 1 lane) through password_key, beside the
// Argon2id of libgcrypt called directly on the same inputs: the path the
// Windows build took before it had libsodium, kept here for the record.
// Built for both targets; wine_rows_bench runs both builds and reads the
// "name=seconds" lines.
//
// usage: crypto_paths_bench [--rounds N]   (default 5, after one unmeasured round)
#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/run_timing.h"
#include "common/crypto/argon2id.h"
#include "common/crypto/ed25519.h"
#include "common/crypto/ed25519_sign.h"
#include "common/crypto/gcrypt_handles.h"
#include "common/crypto/init.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace crypto = zenk::crypto;

template <typename Work>
double seconds_of(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kVerificationsPerRound = 2000;
constexpr std::array<std::uint8_t, 16> kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr char kPassword[] = "correct horse battery staple";

// libgcrypt's Argon2id, as the Windows build called it before.
bool gcrypt_argon2id(const crypto::Argon2Params& params) {
  const std::array<unsigned long, 4> param{32, params.t, params.m_kib, params.p};
  gcry_kdf_hd_t raw = nullptr;
  if (gcry_kdf_open(&raw, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, param.data(), param.size(), kPassword,
                    sizeof kPassword - 1, kSalt.data(), kSalt.size(), nullptr, 0, nullptr, 0) != 0) {
    return false;
  }
  const crypto::KdfHandle kdf(raw);
  std::array<std::uint8_t, 32> out{};
  return gcry_kdf_compute(kdf.get(), nullptr) == 0 &&
         gcry_kdf_final(kdf.get(), out.size(), out.data()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  else if (argc != 1) return std::fputs("usage: crypto_paths_bench [--rounds N]\n", stderr), 2;
  if (!crypto::initialise_crypto()) return std::fputs("crypto_paths_bench: no crypto\n", stderr), 1;

  const std::vector<std::uint8_t> seed(32, 0x5a);
  auto pair = crypto::ed25519_keypair_from_seed(seed);
  if (!pair) return std::fputs("crypto_paths_bench: no key pair\n", stderr), 1;
  const std::vector<std::uint8_t> message(1024, 0x42);
  auto signature = crypto::ed25519_sign(pair->secret_key.span(), message);
  if (!signature) return std::fputs("crypto_paths_bench: signing failed\n", stderr), 1;

  bool failed = false;
  const auto verify = [&] {
    for (int i = 0; i < kVerificationsPerRound; ++i) {
      if (!crypto::verify_ed25519(pair->public_key, message, *signature)) failed = true;
    }
  };
  const crypto::Argon2Params params{131072, 3, 1};  // the enrolment settings
  const auto ours = [&] {
    if (!crypto::password_key(crypto::as_bytes(kPassword), kSalt, params)) failed = true;
  };
  const auto gcrypt = [&] {
    if (!gcrypt_argon2id(params)) failed = true;
  };

  (void)seconds_of(verify);
  (void)seconds_of(ours);
  (void)seconds_of(gcrypt);
  std::vector<double> verifies, argon, gcrypt_argon;
  for (int r = 0; r < rounds; ++r) {
    verifies.push_back(seconds_of(verify) / kVerificationsPerRound);
    argon.push_back(seconds_of(ours));
    gcrypt_argon.push_back(seconds_of(gcrypt));
  }
  if (failed) return std::fputs("crypto_paths_bench: a computation failed\n", stderr), 1;

  const double v = zenk::bench::median(verifies);
  const double a = zenk::bench::median(argon), g = zenk::bench::median(gcrypt_argon);
  std::printf("Ed25519 verification, 1 KiB   %8.1f us  (median of %d rounds of %d)\n", v * 1e6,
              rounds, kVerificationsPerRound);
  std::printf("Argon2id 128 MiB, password_key %8.1f ms\n", a * 1e3);
  std::printf("Argon2id 128 MiB, libgcrypt    %8.1f ms\n", g * 1e3);
  std::printf("verify_seconds=%.9f\nargon2id_seconds=%.6f\ngcrypt_argon2id_seconds=%.6f\n", v, a, g);
  return 0;
}
