/*
 * Loads test vectors from disk and converts between hex and bytes. Problems are recorded as
 * failures of the running test rather than thrown, and the caller still gets a value back, so it
 * must check that value before relying on it.
 */
#include "common/crypto/tests/vector_files.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace zenk::crypto::testing {
namespace {

// Returns -1 for a non-hex character, which cannot be mistaken for a digit's 0 to 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::uint8_t> hex_bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  if (hex.size() % 2 != 0) {
    ADD_FAILURE() << "odd-length hex: " << hex;
    return out;
  }
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_value(hex[i]);
    const int lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      ADD_FAILURE() << "bad hex: " << hex;
      return out;
    }
    // "a5" gives 10 * 16 + 5 = 165; to_hex reverses this with 165 >> 4 = 10 and 165 & 15 = 5.
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string read_vector_file(std::string_view relative_path) {
  const std::string path = std::string(ZENK_TESTDATA_DIR) + "/" + std::string(relative_path);
  // Binary mode keeps Windows from translating line endings.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

nlohmann::json read_vector_json(std::string_view relative_path) {
  const std::string text = read_vector_file(relative_path);
  // With exceptions off, bad input yields a discarded value. A file that cannot be opened arrives
  // here as empty text, so it records a second failure.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    ADD_FAILURE() << "not JSON: " << relative_path;
    return nullptr;
  }
  return doc;
}

}  // namespace zenk::crypto::testing
