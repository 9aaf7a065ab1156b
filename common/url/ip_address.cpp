// IPv4 and IPv6 host parsing and serialization.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/url/internal.h"

namespace zenk::url::internal {
namespace {

// Anything above 2^32 - 1 fails every later range check, so larger values are
// held at this one (which keeps the arithmetic from overflowing).
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 32;

// The IPv4 number parser: decimal, "0" then octal, "0x" then hexadecimal
// ("0x" alone is 0). nullopt on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A lone "0" is too short for the octal branch and stays decimal; "010" gives 8, and "08" fails
  // because 8 is not below the radix.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (unsigned char c : input) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > kTooBig) value = kTooBig;
  }
  return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) noexcept {
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;  // the single label is empty
    domain.remove_suffix(1);
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (unsigned char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// Each number but the last fills one byte from the top, and the last fills the rest. "1.2.3" gives
// count 3, so its 3 must be below 2^16, and the address is 1 << 24 plus 2 << 16 plus 3, which
// append_ipv4 writes as 1.2.0.3.
std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = input.find('.', start);
    // With no further dot, dot - start is a huge count that substr cuts to the end of the input.
    const std::string_view part = input.substr(start, dot - start);
    // Tested before the store, so a fifth part never writes past numbers[3].
    if (count == 4) return std::unexpected(UrlError::kInvalidIpv4);
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(UrlError::kInvalidIpv4);
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected(UrlError::kInvalidIpv4);
  }
  // The last number fills the bytes the others leave: 5 - count of them.
  const std::uint64_t last = numbers[count - 1];
  // With one number the limit is 2^32, the very value at which kTooBig holds larger ones, so those
  // fail here.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::unexpected(UrlError::kInvalidIpv4);
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
}

// `piece` is the index of the next 16-bit piece to fill, and `compress` the index just after the
// "::" gap. "1::2" first stores 1 at index 0 and 2 at index 2, with `compress` 2 and `piece` 3;
// the final step then moves the 2 to index 7.
std::expected<Ipv6Address, UrlError> parse_ipv6(std::string_view input) {
  const auto fail = std::unexpected(UrlError::kInvalidIpv6);
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  const auto at = [&](std::size_t i) -> int {
    return i < n ? static_cast<unsigned char>(input[i]) : -1;
  };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    // Input is left over with all eight pieces used; this test also keeps address[piece] in
    // bounds.
    if (piece == 8) return fail;
    if (at(p) == ':') {
      if (compress) return fail;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(p) != -1 && is_ascii_hex_digit(static_cast<unsigned char>(at(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return fail;
      // The digits were read as hexadecimal, so step back and read them again as decimal.
      p -= length;
      if (piece > 6) return fail;
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<unsigned char>(at(p)))) return fail;
        while (at(p) != -1 && is_ascii_digit(static_cast<unsigned char>(at(p)))) {
          const unsigned digit = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = digit;
          } else if (*ipv4_piece == 0) {
            return fail;  // no leading zeros
          } else {
            ipv4_piece = *ipv4_piece * 10 + digit;
          }
          if (*ipv4_piece > 255) return fail;
          ++p;
        }
        // Two numbers share a piece: "1.2" makes 1, then 1 * 256 + 2 = 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something. In "1::" the second colon is left for the
      // next turn, which records the gap.
      if (at(p) == -1) return fail;
    } else if (at(p) != -1) {
      return fail;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces read after the gap to the end, last one first; the zeros swapped back fill
    // the gap.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail;
  }
  return address;
}

void append_ipv6(std::string& out, const Ipv6Address& address) {
  // Compress the first longest run of two or more zero pieces.
  std::size_t best_start = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // best_len starts at 1, so a lone zero piece never qualifies; if no run does, best_start stays
    // 8, which the write loop below does not reach.
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // The piece before has already written its colon, so one more makes "::"; a run at the start
      // needs both. 1 followed by seven zeros gives "1:" and then ":", hence "1::".
      out.append(i == 0 ? "::" : ":");
      i += best_len - 1;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 15;
      // Skips leading zeros but keeps the last digit: 0x00a0 gives "a0" and 0 gives "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace zenk::url::internal
