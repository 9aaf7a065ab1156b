#include "update/trust/version.h"

#include <array>
#include <limits>

#include "common/codec/decimal.h"
#include "common/codec/white_space.h"

namespace zenk::update {
namespace {

// One part: an optional "+", then digits only, without overflow.
std::optional<std::uint64_t> parse_part(std::string_view part) noexcept {
  if (part.starts_with('+')) part.remove_prefix(1);
  return codec::parse_decimal(part);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) noexcept {
  text = codec::trim_white_space(text);
  std::array<std::uint64_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i + 1 == parts.size();
    // The last part runs to the end, and a further "." makes it fail as a
    // non-digit; the others must end at a ".".
    if (!last && dot == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> value = parse_part(last ? text : text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[i] = *value;
    if (!last) text.remove_prefix(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

bool version_newer(std::string_view a, std::string_view b) noexcept {
  const std::optional<Version> va = parse_version(a);
  const std::optional<Version> vb = parse_version(b);
  return va && vb && *va > *vb;
}

}  // namespace zenk::update
