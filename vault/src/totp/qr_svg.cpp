#include "vault/src/totp/qr_svg.h"

#include <qrcodegen.hpp>

#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "vault/src/totp/qr_segments.h"

namespace zenk::totp {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;
using platform::SecretString;

void append_decimal(int n, SecretString& out) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;  // 12 characters hold every int
  out.append(digits, end);
}

// Builds qrcodegen's segments from our plan. The piece buffers hold parts of
// the text (the secret included), so each is wiped once its segment is made;
// the bit vectors inside qrcodegen's objects are out of our reach.
std::vector<QrSegment> to_qrcodegen(std::string_view text, const QrPlan& plan) {
  std::vector<QrSegment> segments;
  segments.reserve(plan.segments.size());
  for (const QrSegmentSpan& span : plan.segments) {
    const std::string_view piece = text.substr(span.begin, span.end - span.begin);
    switch (span.mode) {
      case QrMode::kNumeric:
      case QrMode::kAlphanumeric: {
        SecretString chars(piece);  // qrcodegen wants a terminated string
        segments.push_back(span.mode == QrMode::kNumeric
                               ? QrSegment::makeNumeric(chars.c_str())
                               : QrSegment::makeAlphanumeric(chars.c_str()));
        platform::wipe(chars);
        break;
      }
      case QrMode::kByte: {
        std::vector<std::uint8_t> bytes(piece.begin(), piece.end());
        segments.push_back(QrSegment::makeBytes(bytes));
        platform::secure_zero(bytes.data(), bytes.size());
        break;
      }
    }
  }
  return segments;
}

std::optional<QrCode> encode(std::string_view text) {
  const std::optional<QrPlan> plan = plan_qr(text);
  if (!plan) return std::nullopt;
  // qrcodegen reports misuse with exceptions; none can happen for a plan that
  // fits, but nothing may escape the library, so any failure is "no code".
  try {
    return QrCode::encodeSegments(to_qrcodegen(text, *plan), QrCode::Ecc::MEDIUM,
                                  plan->version, plan->version, /*mask=*/-1,
                                  /*boostEcl=*/false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

SecretString qr_svg(std::string_view text) {
  const std::optional<QrCode> qr = encode(text);
  if (!qr) return {};

  const int n = qr->getSize();
  const int width = n + 2 * kQrQuietZone;
  const int u = (kQrMinPixels + width - 1) / width;
  const int side = u * width;

  std::size_t dark = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) dark += qr->getModule(x, y) ? 1 : 0;
  }

  SecretString svg;
  // One reservation for the whole text. S stays below 220 + W <= 405, so no
  // command is longer than "M999 999h9v9H999V999" (20 characters).
  svg.reserve(320 + 20 * dark);
  svg.append("<?xml version=\"1.0\" standalone=\"yes\"?>");
  svg.append("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
  append_decimal(side, svg);
  svg.append("\" height=\"");
  append_decimal(side, svg);
  svg.append("\" viewBox=\"0 0 ");
  append_decimal(side, svg);
  svg.push_back(' ');
  append_decimal(side, svg);
  svg.append("\" shape-rendering=\"crispEdges\">");
  svg.append("<rect x=\"0\" y=\"0\" width=\"");
  append_decimal(side, svg);
  svg.append("\" height=\"");
  append_decimal(side, svg);
  svg.append("\" fill=\"#fff\"/>");
  svg.append("<path fill=\"#000\" d=\"");
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      if (!qr->getModule(col, row)) continue;
      const int x = (col + kQrQuietZone) * u;
      const int y = (row + kQrQuietZone) * u;
      svg.push_back('M');
      append_decimal(x, svg);
      svg.push_back(' ');
      append_decimal(y, svg);
      svg.push_back('h');
      append_decimal(u, svg);
      svg.push_back('v');
      append_decimal(u, svg);
      svg.push_back('H');
      append_decimal(x, svg);
      svg.push_back('V');
      append_decimal(y, svg);
    }
  }
  svg.append("\"/></svg>");
  return svg;
}

}  // namespace zenk::totp
