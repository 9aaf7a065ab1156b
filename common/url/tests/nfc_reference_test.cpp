// to_nfc against reference answers made by another normaliser at the same
// Unicode version (nfc_reference/generate.mjs; the file says which): every
// scalar value alone, the full decomposition of each one, and every pair of
// a decomposition's first code point with a later one of any decomposition.
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/url/unicode_data.h"

namespace zenk::url::internal {
namespace {

std::u32string parse_code_points(std::istringstream& in) {
  std::u32string out;
  std::string word;
  while (in >> word && word != ";") {
    out.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
  }
  return out;
}

std::string hex(std::u32string_view s) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  for (char32_t c : s) out << static_cast<std::uint32_t>(c) << ' ';
  return out.str();
}

struct Reference {
  std::string unicode;
  std::map<char32_t, std::pair<std::u32string, std::u32string>> nfc_nfd;
  std::u32string firsts, seconds;
  std::map<std::u32string, std::u32string> pairs;  // "A B" -> NFC where it differs
};

Reference load() {
  Reference r;
  std::ifstream file(std::string(ZENK_URL_TESTS_DIR) + "/nfc_reference/nfc_reference.txt");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "unicode") {
      in >> r.unicode;
    } else if (kind == "cp") {
      std::string cp;
      in >> cp;
      std::u32string nfc = parse_code_points(in);
      std::u32string nfd = parse_code_points(in);
      r.nfc_nfd[static_cast<char32_t>(std::stoul(cp, nullptr, 16))] = {nfc, nfd};
    } else if (kind == "firsts") {
      r.firsts = parse_code_points(in);
    } else if (kind == "seconds") {
      r.seconds = parse_code_points(in);
    } else if (kind == "pair") {
      std::u32string both = parse_code_points(in);
      r.pairs[both.substr(0, 2)] = both.substr(2);
    }
  }
  return r;
}

TEST(NfcReference, EveryScalarValueAndEveryDecompositionPair) {
  const Reference r = load();
  ASSERT_EQ(r.unicode, "17.0") << "the reference and the tables are at different versions";
  ASSERT_FALSE(r.nfc_nfd.empty());
  ASSERT_FALSE(r.firsts.empty());
  ASSERT_FALSE(r.seconds.empty());

  int failures = 0;
  const auto check = [&](std::u32string_view in, std::u32string_view want) {
    const std::u32string got = to_nfc(in);
    if (got == want) return;
    if (++failures <= 20) {
      ADD_FAILURE() << "NFC of " << hex(in) << "is " << hex(got) << "not " << hex(want);
    }
  };
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::u32string alone(1, cp);
    const auto it = r.nfc_nfd.find(cp);
    if (it == r.nfc_nfd.end()) {
      check(alone, alone);
      continue;
    }
    const auto& [nfc, nfd] = it->second;
    check(alone, nfc);
    check(nfd, nfc);  // composition from the fully decomposed form
  }
  for (char32_t a : r.firsts) {
    for (char32_t b : r.seconds) {
      const std::u32string pair{a, b};
      const auto it = r.pairs.find(pair);
      check(pair, it == r.pairs.end() ? pair : it->second);
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace zenk::url::internal
