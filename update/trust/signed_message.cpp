#include "update/trust/signed_message.h"

#include <algorithm>

namespace zenk::update {

std::vector<std::uint8_t> signed_message(std::string_view signer,
                                         std::span<const std::uint8_t> payload) {
  // Sized once and filled in place (GCC 12 misreads a chain of inserts here
  // as an overflow).
  std::vector<std::uint8_t> message(kEnvelopeFormat.size() + 1 + signer.size() + 1 +
                                    payload.size());
  auto out = std::copy(kEnvelopeFormat.begin(), kEnvelopeFormat.end(), message.begin());
  *out++ = '\n';
  out = std::copy(signer.begin(), signer.end(), out);
  *out++ = '\n';
  std::copy(payload.begin(), payload.end(), out);
  return message;
}

}  // namespace zenk::update
