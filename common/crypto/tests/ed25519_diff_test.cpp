// libgcrypt's Ed25519 verifier against libsodium's: the same verdict on every
// vector file case and on generated cases. The generated run takes
// ZENK_ED25519_DIFF_CASES cases (default 10,000; set 1000000 for the full
// run) from the stream ZENK_ED25519_DIFF_SEED, spread over the machine's
// cores.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/ed25519_backends.h"
#include "common/crypto/tests/ed25519_cases.h"
#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using internal::verify_ed25519_gcrypt;
using internal::verify_ed25519_sodium;
using testing::hex_bytes;
using testing::Point32;
using testing::to_hex;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0') {
    ADD_FAILURE() << name << " is not a number: " << text;
    return fallback;
  }
  return value;
}

struct Verdicts {
  int cases = 0;
  int accepted = 0;
  std::vector<std::string> disagreements;

  void add(ByteView pk, ByteView msg, ByteView sig, const std::string& label) {
    const bool sodium = verify_ed25519_sodium(pk, msg, sig);
    const bool gcrypt = verify_ed25519_gcrypt(pk, msg, sig);
    ++cases;
    accepted += sodium ? 1 : 0;
    if (sodium != gcrypt) {
      disagreements.push_back(label + ": libsodium " + (sodium ? "accepts" : "refuses") +
                              ", libgcrypt " + (gcrypt ? "accepts" : "refuses"));
    }
  }
};

// The checks of the vector tests (ed25519_test.cpp) hold for whichever
// verifier is configured; here both must agree case by case, which puts the
// other one under the same verdicts.
TEST(Ed25519Differential, VectorFilesGetTheSameVerdictFromBothVerifiers) {
  Verdicts wycheproof, speccheck, cctv;

  const auto wp = testing::read_vector_json("wycheproof/ed25519_test.json");
  for (const auto& group : wp["testGroups"]) {
    const auto pk = hex_bytes(group["publicKey"]["pk"].get<std::string>());
    for (const auto& t : group["tests"]) {
      wycheproof.add(pk, hex_bytes(t["msg"].get<std::string>()),
                     hex_bytes(t["sig"].get<std::string>()),
                     "wycheproof tcId " + std::to_string(t["tcId"].get<int>()));
    }
  }
  const auto sc = testing::read_vector_json("ed25519-speccheck/cases.json");
  for (std::size_t i = 0; i < sc.size(); ++i) {
    speccheck.add(hex_bytes(sc[i]["pub_key"].get<std::string>()),
                  hex_bytes(sc[i]["message"].get<std::string>()),
                  hex_bytes(sc[i]["signature"].get<std::string>()),
                  "speccheck " + std::to_string(i));
  }
  for (const auto& c : testing::read_vector_json("cctv-ed25519/ed25519vectors.json")) {
    const std::string msg = c["msg"].get<std::string>();
    cctv.add(hex_bytes(c["key"].get<std::string>()), as_bytes(msg),
             hex_bytes(c["sig"].get<std::string>()),
             "cctv " + std::to_string(c["number"].get<int>()));
  }

  for (const Verdicts* v : {&wycheproof, &speccheck, &cctv}) {
    for (const auto& d : v->disagreements) ADD_FAILURE() << d;
  }
  EXPECT_EQ(wycheproof.cases, 151);
  EXPECT_EQ(speccheck.cases, 12);
  EXPECT_EQ(cctv.cases, 914);
  EXPECT_EQ(speccheck.accepted, 1);
  EXPECT_EQ(cctv.accepted, 43);
}

struct KindTally {
  std::uint64_t cases = 0;
  std::uint64_t accepted = 0;
  std::uint64_t disagreements = 0;
};

struct WorkerResult {
  std::array<KindTally, testing::kEd25519CaseKinds> kinds{};
  std::vector<std::string> examples;  // the first few disagreements, replayable
};

void run_cases(std::uint64_t seed, std::uint64_t first, std::uint64_t step, std::uint64_t count,
               WorkerResult& out) {
  for (std::uint64_t i = first; i < count; i += step) {
    const testing::Ed25519Case c = testing::make_case(seed, i);
    const bool sodium = verify_ed25519_sodium(c.public_key, c.message, c.signature);
    const bool gcrypt = verify_ed25519_gcrypt(c.public_key, c.message, c.signature);
    KindTally& t = out.kinds[static_cast<std::size_t>(testing::case_kind(i))];
    ++t.cases;
    t.accepted += sodium ? 1 : 0;
    if (sodium == gcrypt) continue;
    ++t.disagreements;
    if (out.examples.size() < 10) {
      out.examples.push_back("case " + std::to_string(i) + " (libsodium " +
                             (sodium ? "accepts" : "refuses") + "): pk " + to_hex(c.public_key) +
                             " sig " + to_hex(c.signature) + " msg " + to_hex(c.message));
    }
  }
}

TEST(Ed25519Differential, GeneratedCasesGetTheSameVerdictFromBothVerifiers) {
  const std::uint64_t count = env_number("ZENK_ED25519_DIFF_CASES", 10000);
  const std::uint64_t seed = env_number("ZENK_ED25519_DIFF_SEED", 0x5eed'ed25'519d'1ffULL);
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 32u);

  std::vector<WorkerResult> results(workers);
  {
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back(run_cases, seed, w, workers, count, std::ref(results[w]));
    }
  }

  std::array<KindTally, testing::kEd25519CaseKinds> total{};
  for (const auto& r : results) {
    for (std::size_t k = 0; k < total.size(); ++k) {
      total[k].cases += r.kinds[k].cases;
      total[k].accepted += r.kinds[k].accepted;
      total[k].disagreements += r.kinds[k].disagreements;
    }
    for (const auto& e : r.examples) ADD_FAILURE() << "disagreement, seed " << seed << ": " << e;
  }

  std::printf("%llu cases from seed %#llx on %u threads\n", static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(seed), workers);
  std::printf("  %-20s %10s %10s %13s\n", "kind", "cases", "accepted", "disagreements");
  std::uint64_t disagreements = 0;
  for (std::size_t k = 0; k < total.size(); ++k) {
    std::printf("  %-20s %10llu %10llu %13llu\n",
                std::string(testing::case_kind_name(static_cast<testing::Ed25519CaseKind>(k)))
                    .c_str(),
                static_cast<unsigned long long>(total[k].cases),
                static_cast<unsigned long long>(total[k].accepted),
                static_cast<unsigned long long>(total[k].disagreements));
    disagreements += total[k].disagreements;
  }
  EXPECT_EQ(disagreements, 0u);

  // A generator that stopped producing what its kinds promise would make the
  // agreement above hollow.
  const auto& valid = total[static_cast<std::size_t>(testing::Ed25519CaseKind::kValid)];
  EXPECT_EQ(valid.accepted, valid.cases);
  if (count >= 800) {
    const auto& torsion =
        total[static_cast<std::size_t>(testing::Ed25519CaseKind::kTorsionComponent)];
    EXPECT_GT(torsion.accepted, 0u);
    EXPECT_LT(torsion.accepted, torsion.cases);
  }
}

// The small-order list is exactly the y values of the eight torsion points
// and their aliases y + p below 2^255. The order-8 entry is checked to have
// order 8; the others follow from the group it generates, with libsodium's
// point addition.
TEST(Ed25519SmallOrderEncodings, AreTheTorsionYValuesAndTheirAliases) {
  const auto& list = internal::kEd25519SmallOrderEncodings;
  const auto points = testing::torsion_points(list[2]);
  ASSERT_EQ(points.size(), 8u);
  const Point32 neutral{1};
  EXPECT_EQ(points[7], neutral);  // 8T
  EXPECT_NE(points[3], neutral);  // 4T: T has order 8, not 4
  EXPECT_EQ(std::set<Point32>(points.begin(), points.end()).size(), 8u);

  std::set<Point32> expected;
  const Point32 p = list[5];  // checked below: the encoding of p itself
  for (Point32 y : points) {
    y[31] &= 0x7f;
    expected.insert(y);
    Point32 alias{};
    if (testing::add_le(y, p, alias) && (alias[31] & 0x80) == 0) expected.insert(alias);
  }
  EXPECT_EQ(expected, std::set<Point32>(list.begin(), list.end()));
  Point32 p_plus_19{};
  ASSERT_TRUE(testing::add_le(p, Point32{19}, p_plus_19));
  EXPECT_EQ(p_plus_19[31], 0x80);  // p + 19 = 2^255
  EXPECT_EQ(std::count_if(p_plus_19.begin(), p_plus_19.end() - 1, [](auto b) { return b != 0; }),
            0);
}

// Each small-order encoding, with either sign bit, as A or as R of an
// otherwise valid signature, must be refused by both.
TEST(Ed25519SmallOrderEncodings, AreRefusedAsKeyAndAsR) {
  const std::vector<std::uint8_t> message = {'z', 'e', 'n', 'k'};
  for (const auto& e : internal::kEd25519SmallOrderEncodings) {
    for (std::uint8_t sign : {0x00, 0x80}) {
      Point32 bad = e;
      bad[31] |= sign;
      SCOPED_TRACE(to_hex(bad));
      std::array<std::uint8_t, 64> sig{};
      std::copy(bad.begin(), bad.end(), sig.begin());  // R = bad, S = 0
      EXPECT_FALSE(verify_ed25519_gcrypt(bad, message, sig));
      EXPECT_FALSE(verify_ed25519_sodium(bad, message, sig));
    }
  }
}

// Many threads verifying at once get the same answers as one thread: no
// libgcrypt object is shared between verifications.
TEST(Ed25519Differential, ConcurrentVerificationsAgreeWithSequentialOnes) {
  constexpr std::uint64_t kCases = 64;
  constexpr std::uint64_t kSeed = 77;
  std::vector<bool> sequential;
  std::vector<testing::Ed25519Case> cases;
  for (std::uint64_t i = 0; i < kCases; ++i) {
    cases.push_back(testing::make_case(kSeed, i));
    sequential.push_back(
        verify_ed25519_gcrypt(cases[i].public_key, cases[i].message, cases[i].signature));
  }
  std::vector<std::vector<bool>> parallel(8);
  {
    std::vector<std::jthread> threads;
    for (auto& out : parallel) {
      threads.emplace_back([&cases, &out] {
        for (int round = 0; round < 3; ++round) {
          out.clear();
          for (const auto& c : cases) {
            out.push_back(verify_ed25519_gcrypt(c.public_key, c.message, c.signature));
          }
        }
      });
    }
  }
  for (const auto& out : parallel) EXPECT_EQ(out, sequential);
}

}  // namespace
}  // namespace zenk::crypto
