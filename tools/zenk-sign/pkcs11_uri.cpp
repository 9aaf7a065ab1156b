/*
 * Turns the text of a "pkcs11:" address into a Pkcs11Uri, or into an error message for the first
 * thing it refuses. The scheme is checked and cut off, then the rest is split at the first '?'
 * into a path and a query. Both halves go through for_each_attribute, which splits, checks for
 * repeats and decodes; a lambda for each half then decides which names exist and which field takes
 * the value. Path attributes are handled first, so an error there hides one in the query.
 */
#include "tools/zenk-sign/pkcs11_uri.h"

#include <algorithm>
#include <cctype>

namespace zenk::sign {
namespace {

// Must stay in lower case: is_pkcs11_uri lowers only the input before comparing.
constexpr std::string_view kScheme = "pkcs11:";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each %XX into one byte and copies all else as it stands, '+' included. "%41" gives 4 * 16
// + 1 = 65, 'A'. The result may hold any byte, zero too.
std::optional<std::string> percent_decode(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    // Both digits must lie inside the value: at i = 0, "%4" has size 2 and is refused, "%41" has
    // size 3 and passes.
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = hex_value(value[i + 1]);
    const int low = hex_value(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Splits `part` at `separator` into name=value pairs and hands each to
// `take`, which refuses unknown names; repeats are refused here.
template <typename Take>
std::expected<void, std::string> for_each_attribute(std::string_view part, char separator,
                                                    Take take) {
  std::vector<std::string> seen;
  // An empty part has no attributes, but a separator always has one on
  // either side: "object=a;" is refused.
  bool more = !part.empty();
  while (more) {
    // Without a further separator, find gives npos and min makes it the size, so the element is
    // the whole rest and the loop ends after it.
    const std::size_t end = std::min(part.find(separator), part.size());
    const std::string_view element = part.substr(0, end);
    more = end != part.size();
    part = more ? part.substr(end + 1) : std::string_view();
    const std::size_t equals = element.find('=');
    if (element.empty() || equals == 0 || equals == std::string_view::npos) {
      return std::unexpected("PKCS#11 URI: \"" + std::string(element) +
                             "\" is not an attribute=value pair");
    }
    const std::string name(element.substr(0, equals));
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
      return std::unexpected("PKCS#11 URI: attribute " + name + " given twice");
    }
    seen.push_back(name);
    // Decoding comes after the split, so an escaped separator such as %3B stays part of the value.
    // Only the first '=' divides, so a value may contain more of them. Names are compared
    // undecoded.
    auto value = percent_decode(element.substr(equals + 1));
    if (!value) return std::unexpected("PKCS#11 URI: attribute " + name + " has a bad % escape");
    if (auto taken = take(name, *std::move(value)); !taken) return taken;
  }
  return {};
}

}  // namespace

bool is_pkcs11_uri(std::string_view text) noexcept {
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    // The cast matters: tolower is undefined for a negative char other than EOF.
    if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i]) return false;
  }
  return true;
}

std::expected<Pkcs11Uri, std::string> parse_pkcs11_uri(std::string_view text) {
  if (!is_pkcs11_uri(text)) return std::unexpected("not a PKCS#11 URI");
  text.remove_prefix(kScheme.size());
  // A later '?' stays in the query. A missing or empty half is accepted and leaves its fields
  // unset.
  const std::size_t question = std::min(text.find('?'), text.size());
  const std::string_view path = text.substr(0, question);
  const std::string_view query =
      question == text.size() ? std::string_view() : text.substr(question + 1);

  Pkcs11Uri uri;
  auto path_attribute = [&uri](const std::string& name,
                               std::string value) -> std::expected<void, std::string> {
    if (name == "token") {
      uri.token = std::move(value);
    } else if (name == "manufacturer") {
      uri.manufacturer = std::move(value);
    } else if (name == "model") {
      uri.model = std::move(value);
    } else if (name == "serial") {
      uri.serial = std::move(value);
    } else if (name == "object") {
      uri.object = std::move(value);
    } else if (name == "id") {
      // A key id is raw bytes, not text: "%01" becomes the single byte 1.
      uri.id = std::vector<std::uint8_t>(value.begin(), value.end());
    } else if (name == "type") {
      // Only a private key signs; any other object type selects nothing
      // this tool can use.
      if (value != "private") return std::unexpected("PKCS#11 URI: type must be private");
    } else {
      return std::unexpected("PKCS#11 URI: unknown attribute " + name);
    }
    return {};
  };
  if (auto parsed = for_each_attribute(path, ';', path_attribute); !parsed) {
    return std::unexpected(parsed.error());
  }

  auto query_attribute = [&uri](const std::string& name,
                                std::string value) -> std::expected<void, std::string> {
    if (name == "module-path") {
      uri.module_path = std::move(value);
    } else if (name == "pin-source") {
      // "file:" followed by a path, also as "file:///path".
      std::string_view source = value;
      if (!source.starts_with("file:")) {
        return std::unexpected("PKCS#11 URI: pin-source must be a file: address");
      }
      source.remove_prefix(5);
      if (source.starts_with("//")) source.remove_prefix(2);
      if (source.empty()) return std::unexpected("PKCS#11 URI: pin-source names no file");
      uri.pin_file = std::string(source);
    } else if (name == "pin-value") {
      // The message leaves the value out, so the PIN is not repeated in the error output.
      return std::unexpected(
          "PKCS#11 URI: pin-value is refused: a PIN never goes on the command line "
          "(use pin-source, --pin-file, --pin-env or the prompt)");
    } else {
      return std::unexpected("PKCS#11 URI: unknown query attribute " + name);
    }
    return {};
  };
  if (auto parsed = for_each_attribute(query, '&', query_attribute); !parsed) {
    return std::unexpected(parsed.error());
  }
  return uri;
}

}  // namespace zenk::sign
