#include "launcher/src/main/install_check.h"

#include "vault/src/update/trust/owner_keys.h"

namespace zenk::launcher {

update::IntegrityReport installation_report(const std::string& install_dir) {
  return update::verify_install(install_dir, update::owner_keys());
}

}  // namespace zenk::launcher
