#include "common/platform/win32/inherited_handles.h"

namespace zenk::platform::win32 {

std::expected<std::unique_ptr<InheritedStandardHandles>, int> InheritedStandardHandles::make(
    HANDLE input, HANDLE output, HANDLE error) {
  std::unique_ptr<InheritedStandardHandles> self(new InheritedStandardHandles());
  self->info_.StartupInfo.cb = sizeof self->info_;
  const HANDLE wanted[3] = {input, output, error};
  HANDLE given[3] = {nullptr, nullptr, nullptr};
  const HANDLE process = ::GetCurrentProcess();
  for (std::size_t i = 0; i < 3; ++i) {
    if (!UniqueHandle::valid(wanted[i])) continue;
    HANDLE duplicate = nullptr;
    if (!::DuplicateHandle(process, wanted[i], process, &duplicate, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
      // A handle that cannot be passed on (closed meanwhile, say) leaves the
      // new process without that stream, as an invalid one would.
      continue;
    }
    self->duplicates_[i].reset(duplicate);
    given[i] = duplicate;
    self->list_[self->count_++] = duplicate;
  }
  if (self->count_ == 0) {
    self->info_.StartupInfo.cb = sizeof(STARTUPINFOW);
    return self;
  }

  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  self->attribute_storage_ = std::make_unique<std::uint8_t[]>(size);
  auto* attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(self->attribute_storage_.get());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return std::unexpected(last_error());
  }
  self->info_.lpAttributeList = attributes;
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   self->list_.data(), self->count_ * sizeof(HANDLE), nullptr,
                                   nullptr)) {
    return std::unexpected(last_error());
  }
  self->info_.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  self->info_.StartupInfo.hStdInput = given[0];
  self->info_.StartupInfo.hStdOutput = given[1];
  self->info_.StartupInfo.hStdError = given[2];
  return self;
}

InheritedStandardHandles::~InheritedStandardHandles() {
  if (info_.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(info_.lpAttributeList);
}

}  // namespace zenk::platform::win32
