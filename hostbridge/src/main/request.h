// The request of a native-messaging run: one QuorvexCommand.
#ifndef ZENK_HOSTBRIDGE_SRC_MAIN_REQUEST_H_
#define ZENK_HOSTBRIDGE_SRC_MAIN_REQUEST_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zenk::hostbridge {

struct LaunchQuorvex {
  std::string url;
};
struct LaunchQuorvexPrivate {
  std::string url;
};
struct GetVersion {};
struct GetInstallId {};

using QuorvexCommand = std::variant<LaunchQuorvex, LaunchQuorvexPrivate, GetVersion, GetInstallId>;

// parse_command reads a request body: {"command": NAME, "data": {...}} with
// the members in either order, or the array [NAME, {...}]. NAME is one of the
// four variant names, letter case included; "data" is an object for every
// variant, and for the two launch variants holds a string "url". Other
// members of the outer object and of "data" are ignored. The text is refused
// when it is not one such JSON value (white space around it aside), when any
// object in it repeats a member name, or when anything above is missing or of
// another type.
[[nodiscard]] std::optional<QuorvexCommand> parse_command(std::string_view body);

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_MAIN_REQUEST_H_
