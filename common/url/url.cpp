// The URL serializer, the getters and the error texts.
#include <string>
#include <string_view>

#include "common/url/internal.h"
#include "common/url/url.h"

namespace zenk::url {

std::string_view display_text(UrlError error) noexcept {
  switch (error) {
    case UrlError::kEmptyHost:
      return "empty host";
    case UrlError::kInvalidIdn:
      return "invalid international domain name";
    case UrlError::kInvalidPort:
      return "invalid port number";
    case UrlError::kInvalidIpv4:
      return "invalid IPv4 address";
    case UrlError::kInvalidIpv6:
      return "invalid IPv6 address";
    case UrlError::kInvalidDomainCharacter:
      return "invalid domain character";
    case UrlError::kRelativeWithoutBase:
      return "relative URL without a base";
    case UrlError::kRelativeWithCannotBeABaseBase:
      return "relative URL with a cannot-be-a-base base";
  }
  return "invalid URL";  // unreachable: the switch covers the closed enum
}

std::string Url::href() const {
  const std::string port_text = port();
  std::string out;
  // The 10 spare bytes cover the separators, which come to at most 8: ":", "//", ":", "@", ":",
  // "?" and "#".
  out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() +
              port_text.size() + path_.size() + query_.size() + fragment_.size() + 10);
  out.append(scheme_).push_back(':');
  if (has_host_) {
    out.append("//");
    // A password without a user name still writes its colon, so the password "pw" alone gives
    // ":pw@".
    if (!username_.empty() || !password_.empty()) {
      out.append(username_);
      if (!password_.empty()) out.append(":").append(password_);
      out.push_back('@');
    }
    out.append(host_);
    // This tests the optional, not the number, so port 0 is written as ":0".
    if (port_) out.append(":").append(port_text);
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without "/." a path whose first segment is empty would read back as
    // an authority.
    out.append("/.");
  }
  out.append(path_);
  // The flag decides, not the text: a query that is present but empty still writes a bare "?",
  // while search() returns "" for it.
  if (has_query_) out.append("?").append(query_);
  if (has_fragment_) out.append("#").append(fragment_);
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL has the origin of the URL in its path, if that is an http(s) URL.
    const auto inner = parse(path_);
    // The recursion goes one level deep at most, because an http or https URL skips this branch. A
    // path that does not parse, or has another scheme, gives "null".
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!internal::is_special_scheme(scheme_) || scheme_ == "file") return "null";
  // User name, password and path are left out: two URLs that differ in nothing else have the same
  // origin.
  std::string out = scheme_ + "://" + host_;
  if (port_) out.append(":").append(std::to_string(*port_));
  return out;
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host() const {
  if (!port_) return host_;
  return host_ + ":" + std::to_string(*port_);
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const {
  // An empty query and an absent one both give "" here; href() tells them apart.
  return has_query_ && !query_.empty() ? "?" + query_ : std::string();
}

std::string Url::hash() const {
  return has_fragment_ && !fragment_.empty() ? "#" + fragment_ : std::string();
}

}  // namespace zenk::url
