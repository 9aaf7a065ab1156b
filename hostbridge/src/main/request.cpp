/*
 * Turns a request body into a command: parse_command finds the name and data in either outer form,
 * then command_of checks their types and builds the variant. Every refusal is the same nullopt, so
 * a caller can't tell bad JSON from an unknown command.
 */
#include "hostbridge/src/main/request.h"

#include "common/json/reader.h"
#include "common/json/value.h"

namespace zenk::hostbridge {
namespace {

std::optional<std::string> url_of(const json::Value& data) {
  const json::Value* url = data.find("url");
  // Only presence and type are checked, so an empty string passes.
  if (url == nullptr || !url->is_string()) return std::nullopt;
  return std::string(url->as_string());
}

std::optional<QuorvexCommand> command_of(const json::Value& name, const json::Value& data) {
  // Tested before the name is compared, so GetVersion with null data is refused although it takes
  // nothing from data.
  if (!name.is_string() || !data.is_object()) return std::nullopt;
  const std::string_view variant = name.as_string();
  if (variant == "GetVersion") return GetVersion{};
  if (variant == "GetInstallId") return GetInstallId{};
  if (variant == "LaunchQuorvex") {
    auto url = url_of(data);
    if (!url) return std::nullopt;
    return LaunchQuorvex{std::move(*url)};
  }
  if (variant == "LaunchQuorvexPrivate") {
    auto url = url_of(data);
    if (!url) return std::nullopt;
    return LaunchQuorvexPrivate{std::move(*url)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<QuorvexCommand> parse_command(std::string_view body) {
  const auto request = json::parse(body, json::Duplicates::kRefuse);
  if (!request) return std::nullopt;
  if (request->is_object()) {
    const json::Value* name = request->find("command");
    const json::Value* data = request->find("data");
    if (name == nullptr || data == nullptr) return std::nullopt;
    return command_of(*name, *data);
  }
  if (request->is_array()) {
    const json::Array& pair = request->as_array();
    // Must precede the indexing: ["GetVersion"] has size 1, so pair[1] would be out of range.
    if (pair.size() != 2) return std::nullopt;
    return command_of(pair[0], pair[1]);
  }
  return std::nullopt;
}

}  // namespace zenk::hostbridge
