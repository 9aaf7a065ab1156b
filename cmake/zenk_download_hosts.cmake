# zenk_download_hosts_library(NAME DOMAIN <host> [HOSTS <host>...])
#
# Makes NAME, an object library of one generated translation unit that
# defines download_hosts() (vault/src/update/download_url.h): DOMAIN and
# every subdomain of it, plus the exact HOSTS. Like the key libraries, every
# program that links zenk_vault_update links exactly one of these: two fail
# to link, none leaves download_hosts() unresolved.
#
# Names are lower-cased here (the check compares lower-cased hosts) and must
# be plain host names: letters, digits, "-" and "." only, so nothing but a
# host name can reach the generated source.
include_guard(GLOBAL)

function(zenk_download_hosts_check_name name what)
  if(NOT name MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$" OR name MATCHES "\\.\\.")
    message(FATAL_ERROR "${what}: \"${name}\" is not a host name")
  endif()
endfunction()

function(zenk_download_hosts_library name)
  cmake_parse_arguments(ARG "" "DOMAIN" "HOSTS" ${ARGN})
  string(TOLOWER "${ARG_DOMAIN}" domain)
  if(domain STREQUAL "")
    message(FATAL_ERROR "zenk_download_hosts_library(${name}): DOMAIN is required")
  endif()
  zenk_download_hosts_check_name("${domain}" "zenk_download_hosts_library(${name}) DOMAIN")

  set(ZENK_DOWNLOAD_DOMAIN_LITERAL "\"${domain}\"")
  set(ZENK_DOWNLOAD_HOST_LITERALS "")
  set(ZENK_DOWNLOAD_HOST_COUNT 0)
  foreach(host IN LISTS ARG_HOSTS)
    string(TOLOWER "${host}" host)
    zenk_download_hosts_check_name("${host}" "zenk_download_hosts_library(${name}) HOSTS")
    string(APPEND ZENK_DOWNLOAD_HOST_LITERALS "    \"${host}\",\n")
    math(EXPR ZENK_DOWNLOAD_HOST_COUNT "${ZENK_DOWNLOAD_HOST_COUNT} + 1")
  endforeach()

  set(unit "${CMAKE_CURRENT_BINARY_DIR}/${name}_settings.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/download_hosts.cpp.in" "${unit}" @ONLY)
  add_library(${name} OBJECT "${unit}")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  zenk_target_warnings(${name})
endfunction()
