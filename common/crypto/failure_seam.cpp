/*
 * Keeps one process-wide failing step, shared by all threads.
 */
#include "common/crypto/failure_seam.h"

#include <atomic>

namespace zenk::crypto {
namespace {

std::atomic<CryptoStep> g_failing{CryptoStep::kNone};

}  // namespace

void set_failing_crypto_step_for_testing(CryptoStep step) noexcept { g_failing.store(step); }

bool crypto_step_fails(CryptoStep step) noexcept {
  // kNone is also the idle value, so without the first test asking about it would report a
  // failure.
  return step != CryptoStep::kNone && g_failing.load(std::memory_order_relaxed) == step;
}

}  // namespace zenk::crypto
