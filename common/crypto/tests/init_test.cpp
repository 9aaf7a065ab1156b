/*
 * Checks that library set-up tolerates a simultaneous first use, and that the listed error codes
 * can be told apart by their texts. The threads each initialise, hash and record a result, which
 * the main thread reads after joining them.
 */
#include "common/crypto/init.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/crypto_error.h"
#include "common/crypto/sha256.h"

namespace zenk::crypto {
namespace {

// The first use may come from many threads at once; all must see a ready
// library and a working primitive.
TEST(InitialiseCrypto, ConcurrentFirstUseSucceedsEverywhere) {
  constexpr int kThreads = 8;
  // int rather than bool: vector<bool> packs elements into shared words, so threads writing
  // neighbouring slots would race.
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&ok, i] {
      ok[i] = initialise_crypto().has_value() && sha256(as_bytes("abc")).has_value();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(ok[i], 1) << i;
  EXPECT_TRUE(initialise_crypto().has_value());
}

TEST(CryptoError, DisplayTextsAreDistinct) {
  const CryptoError all[] = {
      CryptoError::kInitFailed,      CryptoError::kRandomFailed,    CryptoError::kBadLength,
      CryptoError::kTooLarge,        CryptoError::kBadArgon2Params, CryptoError::kArgon2Memory,
      CryptoError::kOpenFailed,      CryptoError::kBackendFailed,
  };
  std::set<std::string> texts;
  // The set drops duplicates, so two codes sharing a text make it smaller than the array. A new
  // code is covered only once it is added to the array.
  for (CryptoError e : all) texts.insert(std::string(display_text(e)));
  EXPECT_EQ(texts.size(), std::size(all));
}

}  // namespace
}  // namespace zenk::crypto
