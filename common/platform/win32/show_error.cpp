#include "common/platform/show_error.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

void show_error(std::string_view caption, std::string_view text, ErrorBoxStyle style) noexcept {
  try {
    const std::wstring wide_caption = win32::widen(caption);
    const std::wstring wide_text = win32::widen(text);
    UINT flags = MB_OK | MB_ICONERROR;
    if (style == ErrorBoxStyle::kForeground) flags |= MB_SETFOREGROUND;
    // No owner window: the box is modal to nothing but this thread.
    ::MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), flags);
  } catch (...) {
    // Out of memory for the texts: there is nothing left to show it with.
  }
}

}  // namespace zenk::platform
