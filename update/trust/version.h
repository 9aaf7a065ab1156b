// The version rule for release version texts ("major.minor.patch").
#ifndef ZENK_UPDATE_TRUST_VERSION_H_
#define ZENK_UPDATE_TRUST_VERSION_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zenk::update {

// Version is a parsed version; versions order by major, then minor, then
// patch, as numbers.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  friend auto operator<=>(const Version&, const Version&) = default;
};

// parse_version reads `text` as a version: after trimming surrounding white
// space, exactly three parts separated by ".", each an optional single "+"
// followed by one or more ASCII digits with a value below 2^64. Anything
// else ("1.2", "1.2.3.4", "1..3", "1.2.x", "-1.2.3", "1. 2.3", an overflowing
// part) gives nothing.
std::optional<Version> parse_version(std::string_view text) noexcept;

// version_newer is true when both texts are versions and `a` is greater than
// `b`; false whenever either is not a version.
bool version_newer(std::string_view a, std::string_view b) noexcept;

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_VERSION_H_
