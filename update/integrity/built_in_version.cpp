/*
 * Fixes the launcher's version at compile time.
 */
#include "update/integrity/integrity_check.h"

#ifndef ZENK_BUILT_IN_VERSION
#error "ZENK_BUILT_IN_VERSION must name the version the launcher is built as (a build setting)"
#endif

namespace zenk::update {

// The setting must be a string literal, so the view never dangles.
std::string_view built_in_version() noexcept { return ZENK_BUILT_IN_VERSION; }

}  // namespace zenk::update
