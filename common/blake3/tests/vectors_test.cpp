// The official BLAKE3 test vectors through every way of hashing we offer.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"
#include "common/blake3/internal.h"
#include "common/blake3/tests/test_support.h"

namespace zenk::blake3 {
namespace {

using test_support::pattern_input;
using test_support::Vector;

const std::vector<Vector>& vectors() {
  static const std::vector<Vector> loaded = test_support::load_vectors();
  return loaded;
}

TEST(Blake3Vectors, FileHoldsAllCases) {
  // Guards against the parameterised tests below silently running on nothing.
  EXPECT_EQ(vectors().size(), 35u);
}

class Blake3VectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(Blake3VectorTest, OneShot) {
  EXPECT_EQ(hash(pattern_input(GetParam().input_len)), GetParam().hash);
}

TEST_P(Blake3VectorTest, StreamedInBlocks) {
  const auto input = pattern_input(GetParam().input_len);
  // Block sizes on both sides of the 64-byte block and 1024-byte chunk.
  for (const std::size_t block : {1u, 63u, 64u, 65u, 1023u, 1024u, 1025u, 65536u}) {
    SCOPED_TRACE("block " + std::to_string(block));
    Hasher hasher;
    for (std::size_t at = 0; at < input.size(); at += block) {
      hasher.update(std::span(input).subspan(at, std::min(block, input.size() - at)));
    }
    EXPECT_EQ(hasher.finalize(), GetParam().hash);
  }
}

TEST_P(Blake3VectorTest, Parallel) {
  EXPECT_EQ(hash_parallel(pattern_input(GetParam().input_len)), GetParam().hash);
}

TEST_P(Blake3VectorTest, TreeModeAtEverySubtreeSize) {
  // The vectors are too short for hash_parallel to split, so drive the tree
  // code directly with subtrees from one chunk up to a whole 64-chunk batch.
  const auto input = pattern_input(GetParam().input_len);
  for (const std::size_t chunks : {1u, 2u, 4u, 8u, 16u, 32u, 64u}) {
    SCOPED_TRACE("subtree chunks " + std::to_string(chunks));
    EXPECT_EQ(internal::hash_tree(input, chunks, HashingPool::instance()), GetParam().hash);
  }
}

}  // namespace

// The parameter prints as its input length, as in the test names, not as the
// digest's raw bytes.
namespace test_support {
void PrintTo(const Vector& vector, std::ostream* os) { *os << "len_" << vector.input_len; }
}  // namespace test_support

namespace {

INSTANTIATE_TEST_SUITE_P(Official, Blake3VectorTest, ::testing::ValuesIn(vectors()),
                         [](const ::testing::TestParamInfo<Vector>& param_info) {
                           return "len_" + std::to_string(param_info.param.input_len);
                         });

TEST(Blake3Hasher, FinalizeLeavesStateForMoreInput) {
  const auto input = pattern_input(2049);
  Hasher hasher;
  hasher.update(std::span(input).first(1000));
  EXPECT_EQ(hasher.finalize(), hash(std::span(input).first(1000)));
  hasher.update(std::span(input).subspan(1000));
  EXPECT_EQ(hasher.finalize(), hash(input));
}

TEST(Blake3Hasher, ResetForgetsEarlierInput) {
  const auto input = pattern_input(1025);
  Hasher hasher;
  hasher.update(input);
  hasher.reset();
  EXPECT_EQ(hasher.finalize(), hash({}));
  hasher.update(input);
  EXPECT_EQ(hasher.finalize(), hash(input));
}

TEST(Blake3Hasher, CopyIsIndependent) {
  const auto input = pattern_input(3000);
  Hasher first;
  first.update(std::span(input).first(1500));
  Hasher second = first;
  second.update(std::span(input).subspan(1500));
  EXPECT_EQ(first.finalize(), hash(std::span(input).first(1500)));
  EXPECT_EQ(second.finalize(), hash(input));
}

}  // namespace
}  // namespace zenk::blake3
