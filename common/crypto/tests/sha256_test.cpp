/*
 * Checks SHA-256 against known digests, first in one call and then by streaming. Both tests share
 * one table, and the streaming test picks its rows by index, so reordering the table breaks it.
 */
#include "common/crypto/sha256.h"

#include <string>

#include <gtest/gtest.h>

#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::to_hex;

struct Sha256Case {
  std::string message;
  const char* digest;
};

// FIPS 180-2 appendix B examples (one block, two blocks) and the empty message.
const Sha256Case kSha256Cases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, OneShotMatchesFipsExamples) {
  for (const auto& c : kSha256Cases) {
    auto digest = sha256(as_bytes(c.message));
    ASSERT_TRUE(digest.has_value());
    // Prints at most 16 characters, or a failure would dump the message of a million letters.
    EXPECT_EQ(to_hex(*digest), c.digest) << c.message.substr(0, 16);
  }
}

TEST(Sha256, StreamingInUnevenPiecesEqualsOneShot) {
  const std::string& message = kSha256Cases[3].message;
  auto hasher = Sha256::create();
  ASSERT_TRUE(hasher.has_value());
  // Piece sizes that straddle the 64-byte block in every way.
  std::size_t at = 0;
  // Sizes run 1, 8, 57, 7, 50, 89 and so on. The remainder plus one stays within 1 to 131, so a
  // piece is never empty and the loop always advances.
  for (std::size_t piece = 1; at < message.size(); piece = piece * 7 % 131 + 1) {
    const std::size_t n = std::min(piece, message.size() - at);
    hasher->update(as_bytes(std::string_view(message).substr(at, n)));
    at += n;
  }
  EXPECT_EQ(to_hex(hasher->finish()), kSha256Cases[3].digest);
  // finish starts a new message.
  hasher->update(as_bytes("abc"));
  EXPECT_EQ(to_hex(hasher->finish()), kSha256Cases[1].digest);
  // With no update since the last finish, the result is the digest of the empty message.
  EXPECT_EQ(to_hex(hasher->finish()), kSha256Cases[0].digest);
}

}  // namespace
}  // namespace zenk::crypto
