#include "common/qr/qr_tables.h"

#include <array>
#include <cstddef>

namespace zenk::qr {
namespace {

using VersionRow = std::array<std::uint8_t, 41>;  // index 0 unused

// Error-correction codewords per block, by level L, M, Q, H.
constexpr std::array<VersionRow, 4> kEccPerBlock = {{
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};

// Error-correction blocks per symbol, by level L, M, Q, H.
constexpr std::array<VersionRow, 4> kBlocks = {{
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// Alignment pattern centres per version; the unused tail of a row is zero.
using CentreRow = std::array<std::uint8_t, 7>;
constexpr std::array<CentreRow, 41> kCentres = {{
    {},
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
}};

constexpr std::size_t centre_count(int version) {
  return version == 1 ? 0 : static_cast<std::size_t>(version / 7 + 2);
}

// Every row has as many centres as its version needs, ascending, and the last
// one sits 7 modules from the far edge, like the finders' centres.
constexpr bool centres_consistent() {
  for (int v = 2; v <= kQrMaxVersion; ++v) {
    const CentreRow& row = kCentres[static_cast<std::size_t>(v)];
    const std::size_t n = centre_count(v);
    if (row[0] != 6 || row[n - 1] != qr_symbol_size(v) - 7) return false;
    for (std::size_t i = 1; i < n; ++i) {
      if (row[i] <= row[i - 1]) return false;
    }
    for (std::size_t i = n; i < row.size(); ++i) {
      if (row[i] != 0) return false;
    }
  }
  return true;
}
static_assert(centres_consistent());

constexpr int raw_modules(int version) {
  const int size = qr_symbol_size(version);
  const int n = static_cast<int>(centre_count(version));
  int modules = size * size;
  modules -= 3 * 64;           // finders with their separators
  modules -= 2 * (size - 16);  // timing patterns between the separators
  modules -= 2 * 15 + 1;       // two copies of the format bits, dark module
  // Alignment patterns, less the 5 modules that each one on row or column 6
  // shares with a timing pattern.
  if (n > 0) modules -= 25 * (n * n - 3) - 2 * 5 * (n - 2);
  if (version >= 7) modules -= 2 * 18;  // two copies of the version bits
  return modules;
}

// The codeword counts the standard lists for versions 1, 7 and 40.
static_assert(raw_modules(1) / 8 == 26 && raw_modules(7) / 8 == 196 && raw_modules(40) / 8 == 3706);

constexpr std::size_t level_index(QrLevel level) { return static_cast<std::size_t>(level); }

constexpr bool in_range(int version) {
  return version >= kQrMinVersion && version <= kQrMaxVersion;
}

}  // namespace

int qr_raw_codewords(int version) noexcept {
  return in_range(version) ? raw_modules(version) / 8 : 0;
}

int qr_ecc_codewords_per_block(int version, QrLevel level) noexcept {
  return in_range(version) ? kEccPerBlock[level_index(level)][static_cast<std::size_t>(version)]
                           : 0;
}

int qr_block_count(int version, QrLevel level) noexcept {
  return in_range(version) ? kBlocks[level_index(level)][static_cast<std::size_t>(version)] : 0;
}

int qr_data_codewords(int version, QrLevel level) noexcept {
  return qr_raw_codewords(version) -
         qr_ecc_codewords_per_block(version, level) * qr_block_count(version, level);
}

std::span<const std::uint8_t> qr_alignment_centres(int version) noexcept {
  if (!in_range(version)) return {};
  return std::span<const std::uint8_t>(kCentres[static_cast<std::size_t>(version)].data(),
                                       centre_count(version));
}

}  // namespace zenk::qr
