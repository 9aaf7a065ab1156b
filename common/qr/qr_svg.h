// The QR code of a text, drawn as a small SVG document.
#ifndef ZENK_COMMON_QR_QR_SVG_H_
#define ZENK_COMMON_QR_QR_SVG_H_

#include <string_view>

#include "common/platform/wipe.h"

namespace zenk::qr {

// The least side of the drawing in pixels; each module is the smallest whole
// number of pixels that reaches it.
inline constexpr int kQrMinPixels = 220;
// Light modules around the symbol on every side.
inline constexpr int kQrQuietZone = 4;

// qr_svg returns `text` as a QR code (level M, smallest version, shortest
// segmentation, mask by the standard's penalty rules) drawn as SVG: a white
// square of side S = u * (N + 8) pixels with u = ceil(220 / (N + 8)) for a
// symbol of N modules, and one black path with a closed u-by-u square per
// dark module, row by row from the top, left to right. Returns the empty text
// when `text` does not fit any version at level M. The drawing shows the
// text, so it comes back in a self-wiping string.
[[nodiscard]] platform::SecretString qr_svg(std::string_view text);

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_SVG_H_
