// Shared pieces of the BLAKE3 tests: the official vectors' input pattern and
// the vectors themselves, read from the third-party test data folder.
#ifndef ZENK_COMMON_BLAKE3_TESTS_TEST_SUPPORT_H_
#define ZENK_COMMON_BLAKE3_TESTS_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/blake3/hasher.h"

namespace zenk::blake3::test_support {

// The official vectors' input: byte i is i % 251. Exactly `len` bytes on the
// heap, so that the sanitizers see any read past the end.
inline std::vector<std::uint8_t> pattern_input(std::size_t len) {
  std::vector<std::uint8_t> input(len);
  for (std::size_t i = 0; i < len; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
  return input;
}

struct Vector {
  std::size_t input_len;
  Digest hash;  // the first 32 bytes of the extended output
};

inline Digest digest_from_hex(const std::string& hex) {
  Digest out{};
  for (std::size_t i = 0; i < out.size() && 2 * i + 1 < hex.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  return out;
}

// The unkeyed cases of test_vectors.json; empty when the file is unreadable,
// which the vector tests report as a failure.
inline std::vector<Vector> load_vectors() {
  std::ifstream file(std::string(ZENK_TESTDATA_DIR) + "/blake3/test_vectors.json");
  const nlohmann::json doc = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  std::vector<Vector> vectors;
  if (!doc.is_object() || !doc.contains("cases")) return vectors;
  for (const auto& c : doc["cases"]) {
    vectors.push_back({c["input_len"].get<std::size_t>(), digest_from_hex(c["hash"].get<std::string>())});
  }
  return vectors;
}

}  // namespace zenk::blake3::test_support

#endif  // ZENK_COMMON_BLAKE3_TESTS_TEST_SUPPORT_H_
