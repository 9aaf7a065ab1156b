// Normalization Form C: full canonical decomposition, canonical ordering of
// non-starters by combining class, then canonical composition (UAX #15).
// Hangul syllables decompose and compose by arithmetic, as UAX #15 defines.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/url/unicode_data.h"

namespace zenk::url::internal {
namespace {

namespace tables = idna_tables;

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

constexpr std::uint64_t kCodePointMask = (std::uint64_t{1} << 21) - 1;

// Appends the full canonical decomposition of `cp`.
void append_decomposed(std::u32string& out, char32_t cp) {
  if (cp >= kSBase && cp < kSBase + kSCount) {
    const char32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const auto it = std::lower_bound(
      tables::kDecompositions.begin(), tables::kDecompositions.end(), cp,
      [](std::uint64_t entry, char32_t c) { return (entry >> 42) < c; });
  if (it == tables::kDecompositions.end() || (*it >> 42) != cp) {
    out.push_back(cp);
    return;
  }
  append_decomposed(out, static_cast<char32_t>((*it >> 21) & kCodePointMask));
  if (const auto second = static_cast<char32_t>(*it & kCodePointMask); second != 0) {
    append_decomposed(out, second);
  }
}

// The primary composite of `first` and `second`, or 0 when there is none.
char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase &&
      second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
      second > kTBase && second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  const std::uint64_t key = std::uint64_t{first} << 21 | second;
  const auto it = std::lower_bound(
      tables::kCompositions.begin(), tables::kCompositions.end(), key,
      [](std::uint64_t entry, std::uint64_t k) { return (entry >> 21) < k; });
  if (it == tables::kCompositions.end() || (*it >> 21) != key) return 0;
  return static_cast<char32_t>(*it & kCodePointMask);
}

}  // namespace

std::u32string to_nfc(std::u32string_view in) {
  std::u32string s;
  s.reserve(in.size() + 8);
  for (char32_t cp : in) append_decomposed(s, cp);

  std::vector<std::uint8_t> ccc(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) ccc[i] = combining_class(s[i]);

  // Canonical ordering: each run of non-starters sorted stably by class
  // (ties keep their order through the position in the key). Runs are short
  // in text; sorting keeps a long crafted run from costing quadratic time.
  struct Mark {
    std::uint8_t ccc;
    std::uint32_t position;
    char32_t cp;
  };
  std::vector<Mark> run;
  for (std::size_t i = 0; i < s.size();) {
    if (ccc[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < s.size() && ccc[end] != 0) ++end;
    if (end - i > 1) {
      run.clear();
      for (std::size_t k = i; k < end; ++k) {
        run.push_back({ccc[k], static_cast<std::uint32_t>(k - i), s[k]});
      }
      std::sort(run.begin(), run.end(), [](const Mark& a, const Mark& b) {
        return a.ccc != b.ccc ? a.ccc < b.ccc : a.position < b.position;
      });
      for (std::size_t k = i; k < end; ++k) {
        ccc[k] = run[k - i].ccc;
        s[k] = run[k - i].cp;
      }
    }
    i = end;
  }

  // Canonical composition, in place: `w` is the length kept so far and
  // `starter` the index of the last starter in it. Everything kept after the
  // starter is a non-starter in canonical order, so a code point is blocked
  // from the starter exactly when the last kept one has a class >= its own.
  std::size_t w = 0;
  std::size_t starter = 0;
  bool have_starter = false;
  std::uint8_t last_cc = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t cp = s[i];
    const std::uint8_t cc = ccc[i];
    if (have_starter) {
      const bool adjacent = w == starter + 1;
      if (adjacent || last_cc < cc) {
        if (const char32_t composite = compose_pair(s[starter], cp); composite != 0) {
          s[starter] = composite;
          continue;
        }
      }
    }
    if (cc == 0) {
      have_starter = true;
      starter = w;
    }
    last_cc = cc;
    s[w++] = cp;
  }
  s.resize(w);
  return s;
}

bool is_nfc(std::u32string_view in) { return to_nfc(in) == in; }

}  // namespace zenk::url::internal
