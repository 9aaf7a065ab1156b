// The launcher's one way to check its installation.
#ifndef ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_
#define ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_

#include <string>

#include "vault/src/update/integrity/integrity_check.h"

namespace zenk::launcher {

// installation_report proves `install_dir` against its manifest with the
// launcher's own owner key ring; empty means intact.
update::IntegrityReport installation_report(const std::string& install_dir);

inline bool installation_intact(const std::string& install_dir) {
  return installation_report(install_dir).empty();
}

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_INSTALL_CHECK_H_
