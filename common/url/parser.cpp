// The basic URL parser's state machine, run over UTF-8 bytes.
//
// Every code point the machine tests for is ASCII and every byte of a
// multi-byte sequence is >= 0x80, so stepping by bytes takes the same turns as
// stepping by code points. A "buffer" of the standard is always a run of the
// input here, kept as its start index `buf_`; nothing is copied until a
// component is written.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/codec/ascii_case.h"
#include "common/codec/utf8.h"
#include "common/url/internal.h"
#include "common/url/url.h"

namespace zenk::url {

using internal::append_encoded;
using internal::is_ascii_alpha;
using internal::is_ascii_digit;

namespace {

// Outside 0..255, so at() can report the end without clashing with any byte.
constexpr int kEof = -1;

bool iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (codec::ascii_lower(a[i]) != b[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view s) noexcept { return s == "." || iequals(s, "%2e"); }

// Segments are compared as written, since the path is never percent-decoded; "%2E." must therefore
// be recognised here as "..".
bool is_double_dot(std::string_view s) noexcept {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must be a whole segment: "C:/x" and "C|" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_scheme_code_point(int c) noexcept {
  if (c == kEof) return false;
  const auto b = static_cast<unsigned char>(c);
  return is_ascii_alpha(b) || is_ascii_digit(b) || b == '+' || b == '-' || b == '.';
}

// Leading and trailing C0 controls and spaces are dropped without a copy;
// a copy is made only for tabs and newlines inside or ill-formed UTF-8.
std::string_view trim_c0_and_space(std::string_view s) noexcept {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

}  // namespace

// UrlBuilder holds one run of the state machine: the cleaned input, the base
// and the record being filled.
class UrlBuilder {
 public:
  // in_ views either the caller's bytes or own_, so the input must outlive run() and the builder
  // must stay in place once made. Pure ASCII input skips the UTF-8 check.
  UrlBuilder(std::string_view input, const Url* base) : base_(base) {
    input = trim_c0_and_space(input);
    bool has_tab_or_newline = false, has_non_ascii = false;
    for (unsigned char c : input) {
      has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
      has_non_ascii |= c >= 0x80;
    }
    if (!has_tab_or_newline && (!has_non_ascii || codec::is_valid_utf8(input))) {
      in_ = input;
      return;
    }
    // Decoding comes before the tab and newline removal, as a decoder
    // would hand the parser its string.
    own_ = internal::replace_invalid_utf8(input);
    // Removing them first could join the bytes around a tab into a valid sequence: C3 09 A9 must
    // give two U+FFFD, not one U+00E9.
    std::erase_if(own_, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    in_ = own_;
  }

  std::expected<Url, UrlError> run();

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };

  int at(std::ptrdiff_t i) const noexcept {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[i])
                                                              : kEof;
  }
  std::string_view buffer(std::ptrdiff_t end) const noexcept {
    return in_.substr(static_cast<std::size_t>(buf_), static_cast<std::size_t>(end - buf_));
  }
  std::string_view rest(std::ptrdiff_t from) const noexcept {
    return in_.substr(static_cast<std::size_t>(from));
  }

  // Every scheme change goes through here, since special() reads the cached port and not
  // url_.scheme_.
  void set_scheme(std::string_view scheme) {
    url_.scheme_ = scheme;
    special_port_ = internal::special_scheme_port(url_.scheme_);
  }
  bool special() const noexcept { return special_port_ != internal::kNotSpecial; }
  bool is_file() const noexcept { return url_.scheme_ == "file"; }

  // The first path segment, "" for an empty path.
  static std::string_view first_segment(std::string_view path) noexcept {
    if (path.empty()) return {};
    const std::size_t end = path.find('/', 1);
    return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  }
  // Drops the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A
  // non-empty path must hold a "/", as those written by the path state do.
  void shorten_path() {
    std::string& path = url_.path_;
    if (path.empty()) return;
    const std::size_t last = path.rfind('/');
    // A lone drive letter stays: "file:///C:/.." is still on drive C.
    if (is_file() && last == 0 && is_normalized_windows_drive_letter(first_segment(path))) return;
    path.resize(last);
  }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.has_host_ = base_->has_host_;
    url_.port_ = base_->port_;
  }
  void copy_query_from_base() {
    url_.query_ = base_->query_;
    url_.has_query_ = base_->has_query_;
  }
  void clear_query() {
    url_.query_.clear();
    url_.has_query_ = false;
  }
  void start_query() {
    url_.query_.clear();
    url_.has_query_ = true;
    state_ = State::kQuery;
  }
  void start_fragment() {
    url_.fragment_.clear();
    url_.has_fragment_ = true;
    state_ = State::kFragment;
  }

  std::string_view in_;
  std::string own_;  // the cleaned input, when it had to be changed
  // May be null: kNoScheme, kFile and kFileSlash test it themselves, while kRelative and
  // kRelativeSlash are reached only after a test.
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  int special_port_ = internal::kNotSpecial;
  std::ptrdiff_t buf_ = 0;
  bool at_sign_seen_ = false;
  // While set, ":" belongs to an IPv6 address and does not start a port.
  bool inside_brackets_ = false;
  // Set by the first ":" of the credentials; later ones are password bytes, written as "%3A".
  bool password_token_seen_ = false;
};

// Each turn handles one byte, and the end of input gets a turn of its own as kEof at p == n. A
// state that does --p hands the same byte, or the end, to the next state, because the loop adds
// one again. A failure returns at once and drops the partly filled url_.
std::expected<Url, UrlError> UrlBuilder::run() {
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    const State before = state_;
    bool keep_buffer = false;
    const bool slash = c == '/' || (special() && c == '\\');
    const bool authority_end = c == kEof || slash || c == '?' || c == '#';

    switch (state_) {
      case State::kSchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
          state_ = State::kScheme;
          --p;  // the scheme state reads the first letter again
        } else {
          state_ = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (is_scheme_code_point(c)) break;
        if (c == ':') {
          const std::string scheme = codec::ascii_lower(buffer(p));
          set_scheme(scheme);
          if (is_file()) {
            state_ = State::kFile;
          } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            // With a base of the same scheme, "http:x" is a relative URL; without one, the next
            // branch leads to x being read as the host.
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = State::kSpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state_ = State::kPathOrAuthority;
            ++p;
          } else {
            url_.opaque_path_ = true;
            state_ = State::kOpaquePath;
          }
        } else {
          // Not a scheme after all: start over, reading it as a relative URL.
          state_ = State::kNoScheme;
          // The loop's ++p makes this 0, and buf_ returns to 0 with the state change. Nothing has
          // been written to url_ yet. Input that ends without a ":" also comes here.
          p = -1;
        }
        break;

      case State::kNoScheme:
        if (base_ == nullptr) return std::unexpected(UrlError::kRelativeWithoutBase);
        if (base_->opaque_path_) {
          // An opaque path has no segments to resolve against, so the input may bring nothing but
          // a fragment; even empty input fails.
          if (c != '#') return std::unexpected(UrlError::kRelativeWithCannotBeABaseBase);
          set_scheme(base_->scheme_);
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          copy_query_from_base();
          start_fragment();
        } else if (base_->scheme_ != "file") {
          state_ = State::kRelative;
          --p;
        } else {
          state_ = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state_ = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          // The slash already consumed is not lost: kPath writes "/" before each segment, so
          // "foo:/bar" gives "/bar".
          --p;
        }
        break;

      case State::kRelative:
        set_scheme(base_->scheme_);
        // `slash` will not do here: it was computed before set_scheme, when the scheme could still
        // be unset.
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::kRelativeSlash;
          break;
        }
        // At the end of input these copies are the result: all of the base but its fragment. "?"
        // replaces the query, "#" keeps it, and any other byte drops the query and the last
        // segment: "c" on "/a/b" gives "/a/c".
        copy_authority_from_base();
        url_.path_ = base_->path_;
        copy_query_from_base();
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          clear_query();
          shorten_path();
          state_ = State::kPath;
          --p;
        }
        break;

      case State::kRelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state_ = State::kAuthority;
        } else {
          // A single slash keeps the base's authority but not its path, as url_.path_ is still
          // empty.
          copy_authority_from_base();
          state_ = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        // For "u:p@h" the buffer "u:p" is split at its first colon. For "a@b@h" the first "@"
        // writes "a" and the second adds "%40" and "b", giving the user name "a%40b" and leaving h
        // as the host.
        if (c == '@') {
          // A later "@" belongs to the credentials: the last one ends them.
          if (at_sign_seen_) (password_token_seen_ ? url_.password_ : url_.username_).append("%40");
          at_sign_seen_ = true;
          for (unsigned char b : buffer(p)) {
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            append_encoded(password_token_seen_ ? url_.password_ : url_.username_, b,
                           internal::kUserinfoSet);
          }
          buf_ = p + 1;
        } else if (authority_end) {
          if (at_sign_seen_ && buf_ == p) return std::unexpected(UrlError::kEmptyHost);
          // The state change at the end of this turn sets buf_ to p + 1, which is its old value,
          // so the host starts at the same byte.
          p = buf_ - 1;  // the host state reads the buffer again
          state_ = State::kHost;
        }
        break;

      case State::kHost:
        if (c == ':' && !inside_brackets_) {
          if (buf_ == p) return std::unexpected(UrlError::kEmptyHost);
          if (auto done = internal::append_host(url_.host_, buffer(p), !special()); !done) {
            return std::unexpected(done.error());
          }
          url_.has_host_ = true;
          state_ = State::kPort;
        } else if (authority_end) {
          if (special() && buf_ == p) return std::unexpected(UrlError::kEmptyHost);
          if (auto done = internal::append_host(url_.host_, buffer(p), !special()); !done) {
            return std::unexpected(done.error());
          }
          url_.has_host_ = true;
          state_ = State::kPathStart;
          --p;
        } else if (c == '[') {
          inside_brackets_ = true;
        } else if (c == ']') {
          inside_brackets_ = false;
        }
        break;

      case State::kPort:
        if (c != kEof && is_ascii_digit(static_cast<unsigned char>(c))) break;
        if (!authority_end) return std::unexpected(UrlError::kInvalidPort);
        if (buf_ != p) {
          unsigned long value = 0;
          for (unsigned char d : buffer(p)) {
            value = value * 10 + (d - '0');
            // Checked after each digit, so value never exceeds 655359 however long the port is.
            if (value > 65535) return std::unexpected(UrlError::kInvalidPort);
          }
          if (static_cast<int>(value) == special_port_) {
            url_.port_.reset();
          } else {
            url_.port_ = static_cast<std::uint16_t>(value);
          }
        }
        state_ = State::kPathStart;
        --p;
        break;

      case State::kFile:
        // Needed when kNoScheme leads here for a file base, as the scheme is not set yet on that
        // route. Both slashes are then tested directly, because `slash` predates this call.
        set_scheme("file");
        url_.host_.clear();
        url_.has_host_ = true;
        if (c == '/' || c == '\\') {
          state_ = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.has_host_ = base_->has_host_;
          url_.path_ = base_->path_;
          copy_query_from_base();
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          } else if (c != kEof) {
            clear_query();
            // An input with its own drive takes nothing of the base path: "file:C:/x" gives
            // "/C:/x" on any file base. Otherwise just the last segment goes.
            if (!starts_with_windows_drive_letter(rest(p))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state_ = State::kPath;
            --p;
          }
        } else {
          state_ = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::kFileHost;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.has_host_ = base_->has_host_;
            const std::string_view drive = first_segment(base_->path_);
            // A path from the root stays on the base's drive: "/x" on "/C:/a" gives "/C:/x",
            // unless the input names a drive itself.
            if (!starts_with_windows_drive_letter(rest(p)) &&
                is_normalized_windows_drive_letter(drive)) {
              url_.path_.push_back('/');
              url_.path_.append(drive);
            }
          }
          state_ = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const std::string_view host = buffer(p);
          --p;
          if (is_windows_drive_letter(host)) {
            // "file://C:/" names a drive, not a host: the path state takes
            // the buffer as its first segment.
            state_ = State::kPath;
            keep_buffer = true;
          } else {
            url_.host_.clear();
            // append_host refuses an empty domain, but a file URL may have an empty host.
            if (!host.empty()) {
              if (auto done = internal::append_host(url_.host_, host, false); !done) {
                return std::unexpected(done.error());
              }
              // Compared after append_host, which lowercases, so "LOCALHOST" matches too.
              if (url_.host_ == "localhost") url_.host_.clear();
            }
            url_.has_host_ = true;
            state_ = State::kPathStart;
          }
        }
        break;

      case State::kPathStart:
        if (special()) {
          state_ = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          state_ = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath:
        // A segment is written when its delimiter or the end is met. "/a/.." removes "/a" and,
        // with no slash to follow, adds "/"; in "/a/../b" the segment after the slash brings its
        // own, giving "/b".
        if (authority_end) {
          const std::string_view segment = buffer(p);
          std::string& path = url_.path_;
          if (is_double_dot(segment)) {
            shorten_path();
            if (!slash) path.push_back('/');
          } else if (is_single_dot(segment)) {
            if (!slash) path.push_back('/');
          } else if (is_file() && path.empty() && is_windows_drive_letter(segment)) {
            // A first segment "C|" is stored as "/C:", the form shorten_path protects.
            path.push_back('/');
            path.push_back(segment[0]);
            path.push_back(':');
          } else {
            path.push_back('/');
            append_encoded(path, segment, internal::kPathSet);
          }
          buf_ = p + 1;
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c == ' ') {
          // A space before "?" or "#" is encoded so that it is not lost as
          // trailing white space when the URL is parsed again.
          const int next = at(p + 1);
          url_.path_.append(next == '?' || next == '#' ? "%20" : " ");
        } else if (c != kEof) {
          append_encoded(url_.path_, static_cast<unsigned char>(c), internal::kC0ControlSet);
        }
        break;

      case State::kQuery:
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          append_encoded(url_.query_, static_cast<unsigned char>(c),
                         special() ? internal::kSpecialQuerySet : internal::kQuerySet);
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          append_encoded(url_.fragment_, static_cast<unsigned char>(c), internal::kFragmentSet);
        }
        break;
    }

    // A buffer starts empty in each state that fills one.
    if (state_ != before && !keep_buffer) buf_ = p + 1;
    // Ends after the turn for kEof unless that turn stepped back, in which case p is below n and
    // the next state sees the end too.
    if (p >= n) break;
  }
  return std::move(url_);
}

// With a null base just an absolute URL parses. The builder lives for this one call, so its view
// of the input does not outlast it.
std::expected<Url, UrlError> parse(std::string_view input, const Url* base) {
  return UrlBuilder(input, base).run();
}

}  // namespace zenk::url
