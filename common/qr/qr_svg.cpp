#include "common/qr/qr_svg.h"

#include <charconv>
#include <expected>
#include <optional>

#include "common/qr/qr_encoder.h"
#include "common/qr/qr_segments.h"

namespace zenk::qr {
namespace {

using platform::SecretString;

void append_decimal(int n, SecretString& out) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;  // 12 characters hold every int
  out.append(digits, end);
}

}  // namespace

SecretString qr_svg(std::string_view text) {
  const std::optional<QrPlan> plan = plan_qr(text, QrLevel::kM);
  if (!plan) return {};
  // A plan always fits its version, so the encoder does not refuse it; should
  // it ever, the text simply has no code.
  const std::expected<QrSymbol, QrEncodeError> qr =
      qr_encode(text, plan->segments, plan->version, QrLevel::kM);
  if (!qr) return {};

  const int n = qr->size;
  const int width = n + 2 * kQrQuietZone;
  const int u = (kQrMinPixels + width - 1) / width;
  const int side = u * width;

  std::size_t dark = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) dark += qr->dark(y, x) ? 1 : 0;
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
      if (!qr->dark(row, col)) continue;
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

}  // namespace zenk::qr
