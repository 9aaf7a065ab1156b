// UTS #46 ToASCII through ICU, with the options of the URL standard's
// "domain to ASCII" when not strict: nontransitional processing, CheckBidi and
// CheckJoiners on; UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength off.
#include <memory>
#include <string>
#include <string_view>

#include <unicode/uidna.h>

#include "common/url/internal.h"

namespace zenk::url::internal {
namespace {

struct CloseIdna {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};
using IdnaHandle = std::unique_ptr<UIDNA, CloseIdna>;

// One converter for the process: ICU's conversion functions take it as const
// and may be called from many threads at once.
const UIDNA* converter() {
  static const IdnaHandle handle = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                      UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return IdnaHandle(U_SUCCESS(status) ? idna : nullptr);
  }();
  return handle.get();
}

// ICU always checks hyphens and DNS lengths; these are the errors of the two
// checks the URL standard turns off, and so are not failures here.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                         UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::expected<void, UrlError> append_idna_to_ascii(std::string& out, std::string_view utf8) {
  const UIDNA* idna = converter();
  if (idna == nullptr || utf8.size() > 0x7FFFFFF) return std::unexpected(UrlError::kInvalidIdn);
  const std::size_t start = out.size();
  // Most domains shrink or keep their length in Punycode; a mapping that
  // grows them is caught by the overflow retry.
  std::size_t capacity = utf8.size() + 32;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + capacity);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna, utf8.data(), static_cast<int32_t>(utf8.size()), out.data() + start,
        static_cast<int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) break;
    out.resize(start + static_cast<std::size_t>(length));
    return {};
  }
  out.resize(start);
  return std::unexpected(UrlError::kInvalidIdn);
}

}  // namespace zenk::url::internal
