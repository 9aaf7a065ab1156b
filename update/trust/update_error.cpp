/*
 * Turns an UpdateError into display text: format and file errors put their detail after a prefix,
 * and the other kinds return a fixed phrase.
 */
#include "update/trust/update_error.h"

namespace zenk::update {

std::string UpdateError::display_text() const {
  // Without a default label, compilers can warn when a new kind has no case.
  switch (kind) {
    case UpdateErrorKind::kFormat: return "format: " + detail;
    case UpdateErrorKind::kSignature: return "signature";
    case UpdateErrorKind::kRevokedKey: return "revoked key";
    case UpdateErrorKind::kOlderThanAccepted: return "older than a file already accepted";
    case UpdateErrorKind::kWrongKind: return "wrong kind";
    case UpdateErrorKind::kVersion: return "version";
    case UpdateErrorKind::kFile: return "file: " + detail;
  }
  return "format: " + detail;  // unreachable: the switch covers every kind
}

}  // namespace zenk::update
