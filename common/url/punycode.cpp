// RFC 3492 section 6, with its overflow limits for 32-bit unsigned integers.
//
// The RFC's loops take time proportional to the label length times the
// number of distinct code points (encoding) or to the square of the length
// (decoding inserts into the middle of the output). Hosts have no length
// limit here, so both directions work from the insertion order instead, with
// a Fenwick tree over the label's positions: n log n for any label, and the
// same digits as the RFC's loops.
#include "common/url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace zenk::url::internal {
namespace {

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();
constexpr char kDelimiter = '-';

std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char encode_digit(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// The value of a Punycode digit, or kBase for any other character.
std::uint32_t decode_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  return kBase;
}

// Counts of marked positions 0..size-1 with prefix sums and k-th lookups.
class PositionCounts {
 public:
  explicit PositionCounts(std::size_t size) : tree_(size + 1) {
    while (top_bit_ * 2 <= size) top_bit_ *= 2;
  }
  void add(std::size_t pos, int amount) {
    for (std::size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += amount;
  }
  // Marked positions below `pos`.
  std::size_t count_below(std::size_t pos) const {
    int sum = 0;
    for (std::size_t i = pos; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return static_cast<std::size_t>(sum);
  }
  // The position of the marked one with `rank` marked ones before it.
  std::size_t find(std::size_t rank) const {
    std::size_t pos = 0;
    auto remaining = static_cast<int>(rank);
    for (std::size_t step = top_bit_; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] <= remaining) {
        pos += step;
        remaining -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<int> tree_;
  std::size_t top_bit_ = 1;
};

// Appends the generalized variable-length integer `q` (RFC 3492 section 3.3).
void append_number(std::string& out, std::uint32_t q, std::uint32_t bias) {
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = threshold(k, bias);
    if (q < t) break;
    out.push_back(encode_digit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(encode_digit(q));
}

}  // namespace

bool append_punycode_encoded(std::string& out, std::u32string_view label) {
  if (label.size() >= kMaxInt) return false;
  // The non-basic code points with their positions, sorted by value, then position.
  std::vector<std::pair<char32_t, std::size_t>> order;
  PositionCounts handled(label.size());
  std::size_t basic = 0;
  for (std::size_t p = 0; p < label.size(); ++p) {
    if (label[p] < 0x80) {
      out.push_back(static_cast<char>(label[p]));
      handled.add(p, 1);
      ++basic;
    } else {
      order.emplace_back(label[p], p);
    }
  }
  if (basic > 0) out.push_back(kDelimiter);
  std::sort(order.begin(), order.end());

  // The decoder's state before each insertion: code point n, index i, and h
  // code points in its output. Each delta takes it from there to the next
  // insertion, (m - n) * (h + 1) + rank - i, where rank is the number of code
  // points already in the output before the new one.
  std::uint64_t n = kInitialN, i = 0, h = basic;
  std::uint32_t bias = kInitialBias;
  for (const auto& [m, pos] : order) {
    const std::uint64_t rank = handled.count_below(pos);
    // At most 0x10FFFF * 2^32 + 2^32: no 64-bit overflow. The RFC's checks
    // fail exactly when this exceeds 32 bits, as its running sums only grow.
    const std::uint64_t delta = (m - n) * (h + 1) + rank - i;
    if (delta > kMaxInt) return false;
    append_number(out, static_cast<std::uint32_t>(delta), bias);
    bias = adapt(static_cast<std::uint32_t>(delta), static_cast<std::uint32_t>(h + 1), h == basic);
    handled.add(pos, 1);
    ++h;
    n = m;
    i = rank + 1;
  }
  return true;
}

bool punycode_decode(std::u32string& out, std::string_view in) {
  out.clear();
  if (in.size() >= kMaxInt) return false;
  // The basic code points are those before the last delimiter.
  const std::size_t delimiter = in.rfind(kDelimiter);
  std::size_t basic = 0;
  std::size_t pos = 0;
  if (delimiter != std::string_view::npos) {
    for (std::size_t j = 0; j < delimiter; ++j) {
      if (static_cast<unsigned char>(in[j]) >= 0x80) return false;
    }
    basic = delimiter;
    // A delimiter at the very start is no separator (there is no basic part)
    // and is then read as a digit, which fails.
    pos = delimiter > 0 ? delimiter + 1 : 0;
  }

  // Each insertion: its code point and its index in the output at that time.
  std::vector<std::pair<char32_t, std::uint32_t>> insertions;
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (pos < in.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= in.size()) return false;
      const std::uint32_t digit = decode_digit(in[pos++]);
      if (digit >= kBase) return false;
      if (digit > (kMaxInt - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return false;
      w *= kBase - t;
    }
    const auto count = static_cast<std::uint32_t>(basic + insertions.size() + 1);
    bias = adapt(i - old_i, count, old_i == 0);
    if (i / count > kMaxInt - n) return false;
    n += i / count;
    i %= count;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    insertions.emplace_back(static_cast<char32_t>(n), i);
    ++i;
  }

  // Place the insertions last to first: each takes the free slot whose rank
  // among the free ones is its index, as the code points inserted after it
  // hold their final slots already. The basic code points fill the rest.
  const std::size_t length = basic + insertions.size();
  out.assign(length, U'\0');
  PositionCounts free_slots(length);
  for (std::size_t s = 0; s < length; ++s) free_slots.add(s, 1);
  for (std::size_t j = insertions.size(); j-- > 0;) {
    const std::size_t slot = free_slots.find(insertions[j].second);
    out[slot] = insertions[j].first;
    free_slots.add(slot, -1);
  }
  std::size_t next_basic = 0;
  for (std::size_t s = 0; s < length && next_basic < basic; ++s) {
    if (out[s] == U'\0') out[s] = static_cast<unsigned char>(in[next_basic++]);
  }
  return true;
}

}  // namespace zenk::url::internal
