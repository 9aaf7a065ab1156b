// The QR encoder's parts against the standard's tables and worked example,
// the algebra they rest on, and a few whole symbols fixed in advance. These
// tests need no other QR implementation, so they run on every target; the
// comparison with qrcodegen is in qr_oracle_test.cpp.
#include "common/qr/qr_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/qr/qr_bit_stream.h"
#include "common/qr/qr_blocks.h"
#include "common/qr/qr_format_info.h"
#include "common/qr/qr_mask.h"
#include "common/qr/qr_matrix.h"
#include "common/qr/qr_segments.h"
#include "common/qr/qr_tables.h"
#include "common/qr/reed_solomon.h"

namespace zenk::qr {
namespace {

constexpr std::array<QrLevel, 4> kLevels = {QrLevel::kL, QrLevel::kM, QrLevel::kQ, QrLevel::kH};

// --- Tables ---------------------------------------------------------------

TEST(QrEncoderTables, DataCodewordsMatchTheStandardsCapacityTable) {
  // Data codewords at level M for versions 1 to 40 (ISO/IEC 18004, table 7).
  constexpr std::array<int, 40> kLevelM = {
      16,   28,   44,   64,   86,   108,  124,  154,  182,  216,  254,  290,  334,  365,
      415,  453,  507,  563,  627,  669,  714,  782,  860,  914,  1000, 1062, 1128, 1193,
      1267, 1373, 1455, 1541, 1631, 1725, 1812, 1914, 1992, 2102, 2216, 2334};
  for (int v = 1; v <= 40; ++v) {
    EXPECT_EQ(qr_data_codewords(v, QrLevel::kM), kLevelM[static_cast<std::size_t>(v - 1)]) << v;
  }
  struct Case {
    int version;
    std::array<int, 4> data;  // L, M, Q, H
  };
  const Case cases[] = {{1, {19, 16, 13, 9}},
                        {2, {34, 28, 22, 16}},
                        {5, {108, 86, 62, 46}},
                        {10, {274, 216, 154, 122}},
                        {40, {2956, 2334, 1666, 1276}}};
  for (const Case& c : cases) {
    for (std::size_t l = 0; l < kLevels.size(); ++l) {
      EXPECT_EQ(qr_data_codewords(c.version, kLevels[l]), c.data[l]) << c.version << " level " << l;
    }
  }
  EXPECT_EQ(qr_data_codewords(0, QrLevel::kM), 0);
  EXPECT_EQ(qr_data_codewords(41, QrLevel::kM), 0);
}

TEST(QrEncoderTables, BlocksSplitTheCodewordsEvenly) {
  for (QrLevel level : kLevels) {
    for (int v = kQrMinVersion; v <= kQrMaxVersion; ++v) {
      const int blocks = qr_block_count(v, level);
      const int ecc = qr_ecc_codewords_per_block(v, level);
      SCOPED_TRACE(testing::Message() << "version " << v << " level " << static_cast<int>(level));
      ASSERT_GE(blocks, 1);
      ASSERT_LE(ecc, kQrMaxEccPerBlock);
      // Every block keeps more data than nothing, and the standard's blocks
      // differ by at most one data codeword.
      EXPECT_GT(qr_raw_codewords(v) / blocks, ecc);
      EXPECT_EQ(qr_data_codewords(v, level) + blocks * ecc, qr_raw_codewords(v));
    }
  }
}

// --- Function patterns and placement ----------------------------------------

// The modules left after the function patterns are the codewords' 8 bits each
// plus the standard's remainder bits, which only this count reveals.
TEST(QrEncoderMatrix, DataModulesAreTheCodewordsAndTheRemainderBits) {
  for (int v = kQrMinVersion; v <= kQrMaxVersion; ++v) {
    const int remainder = v == 1    ? 0
                          : v <= 6  ? 7
                          : v <= 13 ? 0
                          : v <= 20 ? 3
                          : v <= 27 ? 4
                          : v <= 34 ? 3
                                    : 0;
    const QrGrid grid = qr_function_grid(v);
    int data = 0;
    for (std::uint8_t f : grid.function) data += f == 0 ? 1 : 0;
    EXPECT_EQ(data, 8 * qr_raw_codewords(v) + remainder) << v;
  }
}

TEST(QrEncoderMatrix, PlacementFillsEveryDataModuleButTheRemainder) {
  for (int v : {1, 2, 7, 14, 21, 40}) {
    QrGrid grid = qr_function_grid(v);
    const QrGrid patterns = grid;
    const std::vector<std::uint8_t> all_dark(static_cast<std::size_t>(qr_raw_codewords(v)), 0xFF);
    qr_place_codewords(grid, all_dark);
    int dark_data = 0;
    for (std::size_t i = 0; i < grid.modules.size(); ++i) {
      if (grid.function[i] != 0) {
        ASSERT_EQ(grid.modules[i], patterns.modules[i])
            << "version " << v << " function module " << i;
      } else {
        dark_data += grid.modules[i];
      }
    }
    EXPECT_EQ(dark_data, 8 * qr_raw_codewords(v)) << v;
  }
}

TEST(QrEncoderMatrix, FirstBitsGoUpTheRightEdgeInPairs) {
  QrGrid grid = qr_function_grid(1);
  // Only the first codeword's top bit and the third bit.
  std::vector<std::uint8_t> codewords(static_cast<std::size_t>(qr_raw_codewords(1)), 0);
  codewords[0] = 0xA0;
  qr_place_codewords(grid, codewords);
  EXPECT_EQ(grid.modules[grid.at(20, 20)], 1);  // bit 0: bottom right
  EXPECT_EQ(grid.modules[grid.at(20, 19)], 0);  // bit 1: its left neighbour
  EXPECT_EQ(grid.modules[grid.at(19, 20)], 1);  // bit 2: one row up
}

// --- Reed-Solomon -----------------------------------------------------------

std::uint8_t carryless_multiply(std::uint8_t a, std::uint8_t b) {
  unsigned product = 0;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) product ^= static_cast<unsigned>(a) << i;
  }
  for (int i = 15; i >= 8; --i) {
    if ((product >> i) & 1) product ^= 0x11Du << (i - 8);
  }
  return static_cast<std::uint8_t>(product);
}

TEST(QrEncoderReedSolomon, FieldMultiplicationIsPolynomialProductModuloTheFieldPolynomial) {
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_EQ(gf256_multiply(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)),
                carryless_multiply(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)))
          << a << " * " << b;
    }
  }
}

// A codeword (data followed by its remainder) is a multiple of the generator,
// so it vanishes at every root alpha^0 ... alpha^(degree-1).
TEST(QrEncoderReedSolomon, CodewordsVanishAtTheGeneratorsRoots) {
  std::mt19937 rng(5);
  for (int degree = 1; degree <= kQrMaxEccPerBlock; ++degree) {
    const RsGenerator generator = rs_generator(degree);
    std::vector<std::uint8_t> codeword(1 + rng() % 120);
    for (auto& b : codeword) b = static_cast<std::uint8_t>(rng());
    codeword.resize(codeword.size() + static_cast<std::size_t>(degree));
    rs_remainder(std::span(codeword).first(codeword.size() - static_cast<std::size_t>(degree)),
                 generator, std::span(codeword).last(static_cast<std::size_t>(degree)));
    for (int root = 0; root < degree; ++root) {
      const std::uint8_t x = gf256_power(static_cast<unsigned>(root));
      std::uint8_t value = 0;
      for (std::uint8_t c : codeword)
        value = static_cast<std::uint8_t>(gf256_multiply(value, x) ^ c);
      ASSERT_EQ(value, 0) << "degree " << degree << " root " << root;
    }
  }
}

// The standard's worked example: "01234567" in a 1-M symbol.
TEST(QrEncoderReedSolomon, StandardExample01234567At1M) {
  const std::vector<QrSegmentSpan> spans = {{QrMode::kNumeric, 0, 8}};
  const auto data = qr_data_codewords_of("01234567", spans, 1, QrLevel::kM);
  ASSERT_TRUE(data);
  const std::vector<std::uint8_t> expected_data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                                   0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  EXPECT_EQ(std::vector<std::uint8_t>(data->begin(), data->end()), expected_data);
  const QrBytes all = qr_interleave_blocks(*data, 1, QrLevel::kM);
  const std::vector<std::uint8_t> expected_ecc = {0xA5, 0x24, 0xD4, 0xC1, 0xED,
                                                  0x36, 0xC7, 0x87, 0x2C, 0x55};
  EXPECT_EQ(std::vector<std::uint8_t>(all.begin() + 16, all.end()), expected_ecc);
}

TEST(QrEncoderBlocks, LongBlocksComeLastAndColumnsInterleave) {
  // 5-Q: two blocks of 15 and two of 16 data codewords, 18 ECC each.
  ASSERT_EQ(qr_block_count(5, QrLevel::kQ), 4);
  ASSERT_EQ(qr_data_codewords(5, QrLevel::kQ), 62);
  std::vector<std::uint8_t> data(62);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  const QrBytes out = qr_interleave_blocks(data, 5, QrLevel::kQ);
  ASSERT_EQ(out.size(), 134u);
  // Blocks start at data codewords 0, 15, 30 and 46.
  const std::vector<std::uint8_t> head = {0, 15, 30, 46, 1, 16, 31, 47};
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), head);
  // The last data column has only the long blocks' 16th codewords.
  EXPECT_EQ(out[60], 45);
  EXPECT_EQ(out[61], 61);
  // Then the first ECC codeword of each block, computed block by block.
  const RsGenerator g = rs_generator(18);
  std::array<std::uint8_t, 18> ecc{};
  rs_remainder(std::span(data).subspan(30, 16), g, ecc);
  EXPECT_EQ(out[62 + 2], ecc[0]);
  EXPECT_EQ(out[62 + 4 * 17 + 2], ecc[17]);
}

// --- Bit stream -------------------------------------------------------------

TEST(QrEncoderBitStream, ModesCountsAndPadding) {
  struct Case {
    std::string_view text;
    std::vector<QrSegmentSpan> spans;
    std::vector<std::uint8_t> head;  // the first data codewords
  };
  const Case cases[] = {
      // 0010, 2 in 9 bits, "AC" = 45 * 10 + 12 = 462 in 11 bits; the
      // terminator and the zero bits to the byte end make a whole 0x00.
      {"AC", {{QrMode::kAlphanumeric, 0, 2}}, {0x20, 0x11, 0xCE, 0x00, 0xEC}},
      // 0100 00000001 then 'a' (0x61), terminator, pad.
      {"a", {{QrMode::kByte, 0, 1}}, {0x40, 0x16, 0x10, 0xEC, 0x11}},
      // 0001, 1 in 10 bits, 9 in 4 bits; then 0100, 1 in 8 bits, 'z' (0x7A).
      {"9z",
       {{QrMode::kNumeric, 0, 1}, {QrMode::kByte, 1, 2}},
       {0x10, 0x06, 0x50, 0x05, 0xE8, 0x00, 0xEC}},
      // No segments: the terminator, then pad codewords only.
      {"", {}, {0x00, 0xEC, 0x11, 0xEC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto data = qr_data_codewords_of(c.text, c.spans, 1, QrLevel::kM);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 16u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(data->begin(), data->begin() + static_cast<long>(c.head.size())),
        c.head);
  }
}

TEST(QrEncoderBitStream, FullSymbolHasNoRoomForTheTerminator) {
  // 1-L holds 19 codewords: 41 digits take 4 + 10 + 137 = 151 of its 152 bits.
  const std::string digits(41, '7');
  const auto data = qr_data_codewords_of(
      digits, std::vector<QrSegmentSpan>{{QrMode::kNumeric, 0, 41}}, 1, QrLevel::kL);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 19u);
  EXPECT_EQ(data->back() & 3, 2);  // the last digit bit (77 is 1001101), one terminator bit
  EXPECT_EQ(
      qr_data_codewords_of(std::string(42, '7'),
                           std::vector<QrSegmentSpan>{{QrMode::kNumeric, 0, 42}}, 1, QrLevel::kL)
          .error(),
      QrEncodeError::kTooLong);
}

// --- Format and version information ---------------------------------------

TEST(QrEncoderFormat, KnownWords) {
  // Mask 0 at each level, and the standard's example M with mask 5.
  EXPECT_EQ(qr_format_word(QrLevel::kL, 0), 0b111011111000100u);
  EXPECT_EQ(qr_format_word(QrLevel::kM, 0), 0b101010000010010u);
  EXPECT_EQ(qr_format_word(QrLevel::kQ, 0), 0b011010101011111u);
  EXPECT_EQ(qr_format_word(QrLevel::kH, 0), 0b001011010001001u);
  EXPECT_EQ(qr_format_word(QrLevel::kM, 5), 0b100000011001110u);
  EXPECT_EQ(qr_version_word(7), 0b000111110010010100u);
  EXPECT_EQ(qr_version_word(40), 0b101000110001101001u);
}

// BCH(15,5) keeps every two format words 7 bits apart and BCH(18,6) every two
// version words 8 bits apart: a wrong generator polynomial breaks this.
TEST(QrEncoderFormat, WordsKeepTheirCodesDistance) {
  std::vector<std::uint32_t> format;
  for (QrLevel level : kLevels) {
    for (int mask = 0; mask < kQrMaskCount; ++mask) format.push_back(qr_format_word(level, mask));
  }
  for (std::size_t i = 0; i < format.size(); ++i) {
    for (std::size_t j = i + 1; j < format.size(); ++j) {
      EXPECT_GE(std::popcount(format[i] ^ format[j]), 7) << i << " " << j;
    }
  }
  for (int a = 7; a <= 40; ++a) {
    for (int b = a + 1; b <= 40; ++b) {
      EXPECT_GE(std::popcount(qr_version_word(a) ^ qr_version_word(b)), 8) << a << " " << b;
    }
  }
}

// --- Masks and penalty ------------------------------------------------------

std::vector<std::uint8_t> line_of(std::string_view drawing) {
  std::vector<std::uint8_t> line;
  for (char c : drawing) line.push_back(c == '#' ? 1 : 0);
  return line;
}

TEST(QrEncoderPenalty, Lines) {
  struct Case {
    std::string_view line;
    long penalty;
  };
  const Case cases[] = {
      // Finder-like at the start: the area outside the symbol is the light
      // side, one light module on the other.
      {"#.###.#.#.#.#.#.#.#.#", 40},
      // ...and at the end.
      {"#.#.#.#.#.#.#.#.###.#", 40},
      // Four light modules on both sides count twice.
      {"#.###.#....#.#.#.#.#.", 80},
      // Three light modules on each side do not count.
      {"#.#...#.###.#...#.#.#", 0},
      // A 2:2:6:2:2 pattern with eight light modules before it, plus the runs
      // of 8 light (3 + 3) and 6 dark (3 + 1).
      {"#........##..######..##..#.#.#.#", 50},
      // ...with only two light modules on either side: just the 6 dark run.
      {"#..##..######..##..#.#.#.#.#.#.#", 4},
      // Runs: 21 light is 3 + 16; 5 dark, 5 light, 5 dark and 6 light.
      {".....................", 19},
      {"#####.....#####......", 3 + 3 + 3 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::uint8_t> line = line_of(c.line);
    EXPECT_EQ(qr_line_penalty(line.data(), 1, static_cast<int>(line.size())), c.penalty);
  }
}

TEST(QrEncoderPenalty, Balance) {
  struct Case {
    long dark;
    long total;
    long penalty;
  };
  const Case cases[] = {
      {313, 625, 0},  {343, 625, 0},   // up to 55 %
      {344, 625, 10}, {375, 625, 10},  // above 55 %, up to 60 % exactly
      {376, 625, 20},                  // just above 60 %
      {250, 625, 10}, {249, 625, 20},  // 40 % exactly, just below
      {0, 441, 90},   {441, 441, 90},  // all light, all dark
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qr_balance_penalty(c.dark, c.total), c.penalty) << c.dark << "/" << c.total;
  }
}

TEST(QrEncoderPenalty, WholeSquares) {
  const int n = 21;
  std::vector<std::uint8_t> light(n * n, 0);
  // 21 rows and 21 columns of 21 light (19 each), 400 blocks of 2 by 2, no
  // dark module at all (90).
  EXPECT_EQ(qr_penalty(light, n), 42 * 19 + 400 * 3 + 90);
  std::vector<std::uint8_t> checkerboard(n * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      checkerboard[static_cast<std::size_t>(r * n + c)] = (r + c) % 2 == 0;
  }
  EXPECT_EQ(qr_penalty(checkerboard, n), 0);
}

TEST(QrEncoderMask, PatternsAndInverse) {
  // The module at row 1, column 2 under each mask: (i + j) = 3, i * j = 2.
  const std::array<bool, 8> flips = {false, false, false, true, true, false, true, false};
  for (int m = 0; m < kQrMaskCount; ++m)
    EXPECT_EQ(qr_mask_flips(m, 1, 2), flips[static_cast<std::size_t>(m)]) << m;
  // Every mask flips the top-left module.
  for (int m = 0; m < kQrMaskCount; ++m) EXPECT_EQ(qr_mask_flips(m, 0, 0), true) << m;

  QrGrid grid = qr_function_grid(3);
  const QrGrid before = grid;
  for (int m = 0; m < kQrMaskCount; ++m) {
    qr_apply_mask(grid, m);
    for (std::size_t i = 0; i < grid.modules.size(); ++i) {
      if (grid.function[i] != 0) {
        ASSERT_EQ(grid.modules[i], before.modules[i]) << "mask " << m;
      }
    }
    qr_apply_mask(grid, m);
    EXPECT_EQ(grid.modules, before.modules) << "mask " << m;
  }
}

// --- Whole symbols ----------------------------------------------------------

TEST(QrEncoder, ChosenMaskIsTheFirstOfTheLeastPenalty) {
  for (int v : {1, 5, 7, 12, 27}) {
    const std::string text(static_cast<std::size_t>(qr_data_codewords(v, QrLevel::kQ)) - 3, 'k');
    const std::vector<QrSegmentSpan> spans = {{QrMode::kByte, 0, text.size()}};
    const auto chosen = qr_encode(text, spans, v, QrLevel::kQ);
    ASSERT_TRUE(chosen);
    const long best = qr_penalty(chosen->modules, chosen->size);
    for (int m = 0; m < kQrMaskCount; ++m) {
      const auto fixed = qr_encode(text, spans, v, QrLevel::kQ, m);
      ASSERT_TRUE(fixed);
      EXPECT_EQ(fixed->mask, m);
      const long penalty = qr_penalty(fixed->modules, fixed->size);
      SCOPED_TRACE(testing::Message() << "version " << v << " mask " << m);
      if (m < chosen->mask) {
        EXPECT_GT(penalty, best);
      } else if (m == chosen->mask) {
        EXPECT_EQ(fixed->modules, chosen->modules);
      } else {
        EXPECT_GE(penalty, best);
      }
    }
  }
}

TEST(QrEncoder, Refusals) {
  const std::string text = "AB12cd";
  const std::vector<QrSegmentSpan> ok = {{QrMode::kAlphanumeric, 0, 4}, {QrMode::kByte, 4, 6}};
  ASSERT_TRUE(qr_encode(text, ok, 1, QrLevel::kH));
  struct Case {
    std::vector<QrSegmentSpan> spans;
    int version;
    std::optional<int> mask;
    QrEncodeError error;
  };
  const Case cases[] = {
      {ok, 0, std::nullopt, QrEncodeError::kBadVersion},
      {ok, 41, std::nullopt, QrEncodeError::kBadVersion},
      {ok, 1, -1, QrEncodeError::kBadMask},
      {ok, 1, 8, QrEncodeError::kBadMask},
      {ok, 1, 9, QrEncodeError::kBadMask},
      {ok, 1, std::numeric_limits<int>::max(), QrEncodeError::kBadMask},
      {{{QrMode::kByte, 4, 7}}, 1, std::nullopt, QrEncodeError::kBadSegment},  // past the end
      {{{QrMode::kByte, 5, 4}}, 1, std::nullopt, QrEncodeError::kBadSegment},  // reversed
      {{{QrMode::kAlphanumeric, 0, 5}}, 1, std::nullopt, QrEncodeError::kBadSegment},  // 'c'
      {{{QrMode::kNumeric, 1, 3}}, 1, std::nullopt, QrEncodeError::kBadSegment},       // 'B'
  };
  for (const Case& c : cases) {
    // A symbol's version sits where an error would: ask for the error only
    // of a refusal.
    const auto encoded = qr_encode(text, c.spans, c.version, QrLevel::kM, c.mask);
    ASSERT_FALSE(encoded.has_value()) << display_text(c.error);
    EXPECT_EQ(encoded.error(), c.error) << display_text(c.error);
  }
  EXPECT_EQ(qr_encode(text, ok, 1, QrLevel::kM, 7).value_or(QrSymbol{}).mask, 7);
  // 256 bytes overflow the 8-bit count of version 9 before they overflow the
  // symbol; 231 bytes only overflow 9-L.
  const std::string bytes(256, 'b');
  EXPECT_EQ(
      qr_encode(bytes, std::vector<QrSegmentSpan>{{QrMode::kByte, 0, 256}}, 9, QrLevel::kL).error(),
      QrEncodeError::kBadSegment);
  EXPECT_TRUE(
      qr_encode(bytes, std::vector<QrSegmentSpan>{{QrMode::kByte, 0, 230}}, 9, QrLevel::kL));
  EXPECT_EQ(
      qr_encode(bytes, std::vector<QrSegmentSpan>{{QrMode::kByte, 0, 231}}, 9, QrLevel::kL).error(),
      QrEncodeError::kTooLong);
}

// Symbols drawn by qrcodegen, kept here for targets that have no oracle.
TEST(QrEncoder, KnownSymbol01234567At1M) {
  const std::array<std::string_view, 21> expected = {
      "#######...###.#######", "#.....#.###...#.....#", "#.###.#..##...#.###.#",
      "#.###.#..#.##.#.###.#", "#.###.#.##.##.#.###.#", "#.....#....#..#.....#",
      "#######.#.#.#.#######", ".....................", "#.#.#.#...#.#...#..#.",
      "##.#....#.##.#.#...#.", "...##.###.##.###.###.", "##..##.#.#.###.##..#.",
      "..#..###.###.###....#", "........#.#...#....#.", "#######.....#...#...#",
      "#.....#...#...#..#.##", "#.###.#.###.#.#.###.#", "#.###.#..#.#.#.#.###.",
      "#.###.#.##.#.###..#.#", "#.....#....###.###...", "#######.#..#.###..#.#",
  };
  const auto symbol =
      qr_encode("01234567", std::vector<QrSegmentSpan>{{QrMode::kNumeric, 0, 8}}, 1, QrLevel::kM);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->mask, 0);
  ASSERT_EQ(symbol->size, 21);
  for (int row = 0; row < 21; ++row) {
    std::string drawn;
    for (int col = 0; col < 21; ++col) drawn.push_back(symbol->dark(row, col) ? '#' : '.');
    EXPECT_EQ(drawn, expected[static_cast<std::size_t>(row)]) << "row " << row;
  }
}

std::uint64_t digest(const QrSymbol& symbol) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the modules, row by row
  for (std::uint8_t m : symbol.modules) {
    h ^= m;
    h *= 1099511628211ull;
  }
  return h;
}

TEST(QrEncoder, KnownSymbolsOfLargerVersions) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7 + 1));
  std::string digits;
  for (int i = 0; i < 1000; ++i) digits.push_back(static_cast<char>('0' + (i * i + 3) % 10));
  std::string alnum = "HTTPS://EXAMPLE.ORG/PATH/";
  while (alnum.size() < 600) alnum += "ZENK $%*+-./:0123456789 ";

  struct Case {
    const char* name;
    std::string text;
    std::vector<QrSegmentSpan> spans;
    QrLevel level;
    int version;
    int mask;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"alphanumeric 7-H",
       alnum.substr(0, 50),
       {{QrMode::kAlphanumeric, 0, 50}},
       QrLevel::kH,
       7,
       0,
       0xb7fa950c48639e41},
      {"bytes 14-Q",
       bytes.substr(0, 200),
       {{QrMode::kByte, 0, 200}},
       QrLevel::kQ,
       14,
       4,
       0x8899e7d6ac4d54cb},
      {"mixed 22-M",
       bytes.substr(0, 100) + digits.substr(0, 500) + alnum.substr(0, 300),
       {{QrMode::kByte, 0, 100}, {QrMode::kNumeric, 100, 600}, {QrMode::kAlphanumeric, 600, 900}},
       QrLevel::kM,
       22,
       4,
       0xf76ed2d946d85ddb},
      {"digits and bytes 40-L",
       digits + bytes,
       {{QrMode::kNumeric, 0, 1000}, {QrMode::kByte, 1000, 1300}},
       QrLevel::kL,
       40,
       4,
       0x378ed668ae16a6d9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto symbol = qr_encode(c.text, c.spans, c.version, c.level);
    ASSERT_TRUE(symbol) << display_text(symbol.error());
    EXPECT_EQ(symbol->mask, c.mask);
    EXPECT_EQ(digest(*symbol), c.digest);
  }
}

}  // namespace
}  // namespace zenk::qr
