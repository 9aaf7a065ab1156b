// The oracle side of the QR tests: our planned segments as qrcodegen's.
#ifndef ZENK_COMMON_QR_TESTS_QRCODEGEN_SEGMENTS_H_
#define ZENK_COMMON_QR_TESTS_QRCODEGEN_SEGMENTS_H_

#include <qrcodegen.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/qr/qr_segments.h"

namespace zenk::qr {

// Rebuilds each span of `text` as one library segment of the same mode, in order and without
// merging, so both encoders get the same segmentation.
inline std::vector<qrcodegen::QrSegment> to_qrcodegen(std::string_view text,
                                                      const std::vector<QrSegmentSpan>& spans) {
  using qrcodegen::QrSegment;
  std::vector<QrSegment> out;
  for (const QrSegmentSpan& s : spans) {
    // The char-pointer factories below need a terminating NUL, which a slice of a string_view
    // lacks.
    const std::string piece(text.substr(s.begin, s.end - s.begin));
    switch (s.mode) {
      case QrMode::kNumeric:
        out.push_back(QrSegment::makeNumeric(piece.c_str()));
        break;
      case QrMode::kAlphanumeric:
        out.push_back(QrSegment::makeAlphanumeric(piece.c_str()));
        break;
      case QrMode::kByte:
        // Built from iterators, not c_str(), so a zero byte inside the span doesn't cut the
        // segment short.
        out.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(piece.begin(), piece.end())));
        break;
    }
  }
  return out;
}

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_TESTS_QRCODEGEN_SEGMENTS_H_
