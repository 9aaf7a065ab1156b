#include "common/platform/private_file.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

// The current user's SID, from the process token.
std::expected<std::vector<std::uint8_t>, DWORD> current_user_sid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return std::unexpected(::GetLastError());
  }
  win32::UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::unexpected(::GetLastError());
  std::vector<std::uint8_t> buffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return std::unexpected(::GetLastError());
  }
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  const DWORD sid_size = ::GetLengthSid(user->User.Sid);
  std::vector<std::uint8_t> sid(sid_size);
  if (!::CopySid(sid_size, sid.data(), user->User.Sid)) return std::unexpected(::GetLastError());
  return sid;
}

struct LocalFreeDeleter {
  void operator()(void* p) const noexcept { ::LocalFree(p); }
};

}  // namespace

std::expected<void, int> write_new_private_file(const std::string& path,
                                                std::span<const std::uint8_t> bytes) noexcept {
  try {
    const std::wstring wide = win32::widen(path);
    auto sid = current_user_sid();
    if (!sid) return std::unexpected(static_cast<int>(sid.error()));

    // A protected DACL with one entry, full access for the current user:
    // nothing is inherited from the folder, so nobody else may read it.
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid->data());
    PACL raw_acl = nullptr;
    if (const DWORD rc = ::SetEntriesInAclW(1, &access, nullptr, &raw_acl); rc != ERROR_SUCCESS) {
      return std::unexpected(static_cast<int>(rc));
    }
    const std::unique_ptr<ACL, LocalFreeDeleter> acl(raw_acl);
    SECURITY_DESCRIPTOR descriptor{};
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl.get(), FALSE) ||
        // The user owns it, also in an elevated process, whose default
        // owner would be the Administrators group.
        !::SetSecurityDescriptorOwner(&descriptor, sid->data(), FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return std::unexpected(win32::last_error());
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};

    // CREATE_NEW never opens what is there already, a link included.
    win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::unexpected(win32::last_error());
    DWORD error = ERROR_SUCCESS;
    for (std::size_t done = 0; error == ERROR_SUCCESS && done < bytes.size();) {
      DWORD n = 0;
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      if (!::WriteFile(file.get(), bytes.data() + done, piece, &n, nullptr)) {
        error = ::GetLastError();
      }
      done += n;
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = ::GetLastError();
    if (!::CloseHandle(file.release()) && error == ERROR_SUCCESS) error = ::GetLastError();
    if (error != ERROR_SUCCESS) {
      ::DeleteFileW(wide.c_str());
      return std::unexpected(static_cast<int>(error));
    }
    return {};
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

}  // namespace zenk::platform
