// Handing exactly a chosen set of handles to a new process.
#ifndef ZENK_COMMON_PLATFORM_WIN32_INHERITED_HANDLES_H_
#define ZENK_COMMON_PLATFORM_WIN32_INHERITED_HANDLES_H_

#include <windows.h>

#include <array>
#include <expected>
#include <memory>

#include "common/platform/win32/unique_handle.h"

namespace zenk::platform::win32 {

// InheritedStandardHandles prepares the start-up information that gives a
// new process `input`, `output` and `error` as its standard handles and
// lets it inherit nothing else: each handle that is valid is duplicated as
// an inheritable handle, and the duplicates form the process's explicit
// inheritance list (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so other inheritable
// handles of the caller (a pipe that another thread is setting up for its
// own child, say) never leak into it. The duplicates are closed when the
// object dies, after CreateProcessW has taken its copies.
class InheritedStandardHandles {
 public:
  // Errors are Win32 error codes.
  [[nodiscard]] static std::expected<std::unique_ptr<InheritedStandardHandles>, int> make(
      HANDLE input, HANDLE output, HANDLE error);

  InheritedStandardHandles(const InheritedStandardHandles&) = delete;
  InheritedStandardHandles& operator=(const InheritedStandardHandles&) = delete;
  ~InheritedStandardHandles();

  // The start-up information to pass (with `inherit()` and `flags()`).
  STARTUPINFOW* startup_info() noexcept { return &info_.StartupInfo; }
  // Whether CreateProcessW must be told to inherit handles: only when there
  // is at least one valid standard handle.
  BOOL inherit() const noexcept { return count_ > 0 ? TRUE : FALSE; }
  // The creation flags that the extended start-up information needs.
  DWORD flags() const noexcept { return count_ > 0 ? EXTENDED_STARTUPINFO_PRESENT : 0; }

 private:
  InheritedStandardHandles() = default;

  std::array<UniqueHandle, 3> duplicates_;
  std::array<HANDLE, 3> list_{};
  std::size_t count_ = 0;
  std::unique_ptr<std::uint8_t[]> attribute_storage_;
  STARTUPINFOEXW info_{};
};

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_INHERITED_HANDLES_H_
