// The two process-wide slots: the unlocked vault and the pending enrolment.
//
// Each slot has its own plain mutex, held only for the slot access itself.
// No operation holds both: code that touches both slots finishes with one
// before it takes the other's lock. Both start empty and are never written
// to disk.
#ifndef ZENK_VAULT_SRC_FFI_SLOTS_H_
#define ZENK_VAULT_SRC_FFI_SLOTS_H_

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "vault/src/vault/pending_enrolment.h"
#include "vault/src/vault/unlocked_vault.h"

namespace zenk::ffi {

class UnlockedSlot {
 public:
  bool filled() const {
    std::lock_guard lock(mutex_);
    return vault_.has_value();
  }

  // Puts `vault` in, destroying (and so wiping) whatever the slot held.
  void put(vault::UnlockedVault vault) {
    std::lock_guard lock(mutex_);
    vault_ = std::move(vault);
  }

  void clear() {
    std::lock_guard lock(mutex_);
    vault_.reset();
  }

  // Runs `use` with the held vault (or null) while the lock is held, so a
  // concurrent "lock" cannot destroy the data key while it is in use.
  template <typename Use>
  decltype(auto) with(Use&& use) const {
    std::lock_guard lock(mutex_);
    return std::forward<Use>(use)(vault_ ? &*vault_ : nullptr);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<vault::UnlockedVault> vault_;
};

class EnrolmentSlot {
 public:
  bool filled() const {
    std::lock_guard lock(mutex_);
    return pending_ != nullptr;
  }

  // Puts `pending` in, destroying whatever the slot held.
  void put(std::unique_ptr<vault::PendingEnrolment> pending) {
    std::unique_ptr<vault::PendingEnrolment> old;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(pending_, std::move(pending));
    }
  }

  // Takes the content out and leaves the slot empty.
  std::unique_ptr<vault::PendingEnrolment> take() {
    std::lock_guard lock(mutex_);
    return std::move(pending_);
  }

  void clear() { put(nullptr); }

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<vault::PendingEnrolment> pending_;
};

UnlockedSlot& unlocked_slot();
EnrolmentSlot& enrolment_slot();

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_SLOTS_H_
