#include "testing/core/wine_detection.h"

#include <windows.h>

namespace zenk::testing {

bool running_under_wine() noexcept {
  // ntdll.dll is mapped into every process, so no load (and no reference)
  // is needed to look into it.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace zenk::testing
