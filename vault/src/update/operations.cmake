# The update state and the update operations: the sealed state, the
# decision, announcements, the download address check and the six "upd_"
# operations. A library of its own: only the vault library's call frame
# links it, so the launcher, which builds zenk_update, gets neither the
# device key provider nor the URL parser from here.
include(${CMAKE_CURRENT_LIST_DIR}/cmake/zenk_download_hosts.cmake)

add_library(zenk_update_ops STATIC
  ${CMAKE_CURRENT_LIST_DIR}/decision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/release.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sealed_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_state.cpp
)
target_include_directories(zenk_update_ops PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(zenk_update_ops PUBLIC cxx_std_23)
target_link_libraries(zenk_update_ops PUBLIC
  zenk_update zenk_url zenk_device_key zenk_json zenk_codec zenk_crypto zenk_platform)
zenk_target_warnings(zenk_update_ops)

# Build settings of the allowed download hosts: the download domain with all
# its subdomains, and further exact host names (the code-hosting service's
# web, release-asset and object-storage hosts when releases are published
# there; the release engineers set them).
set(ZENK_DOWNLOAD_DOMAIN "zenk-browser.example" CACHE STRING
    "Download domain: it and every subdomain of it are allowed installer hosts")
set(ZENK_DOWNLOAD_HOSTS "" CACHE STRING
    "List of further exact host names allowed for installer downloads")

# The product's hosts, and the fixed hosts of tests and test-flavour
# libraries (".test" names, never resolvable on the internet).
zenk_download_hosts_library(zenk_download_hosts
  DOMAIN "${ZENK_DOWNLOAD_DOMAIN}" HOSTS ${ZENK_DOWNLOAD_HOSTS})
set(ZENK_TEST_DOWNLOAD_DOMAIN "downloads.zenk.test")
set(ZENK_TEST_DOWNLOAD_HOSTS "code-host.test;assets.code-host.test;objects.code-host.test")
zenk_download_hosts_library(zenk_download_hosts_testing
  DOMAIN "${ZENK_TEST_DOWNLOAD_DOMAIN}" HOSTS ${ZENK_TEST_DOWNLOAD_HOSTS})

if(ZENK_BUILD_TESTS)
  zenk_add_test(update_ops_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/decision_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/download_url_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/release_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/sealed_state_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/test_keys.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/update_state_test.cpp
    LIBS zenk_update_ops zenk_owner_keys_testing zenk_download_hosts_testing zenk_sign_core)
  target_compile_definitions(update_ops_tests PRIVATE
    ZENK_TEST_KEYS_DIR="${PROJECT_SOURCE_DIR}/testing/keys")

  # The product's hosts library alone: it must hold the build settings.
  zenk_add_test(update_download_hosts_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/download_hosts_test.cpp
    LIBS zenk_update_ops zenk_download_hosts zenk_owner_keys)
  string(TOLOWER "${ZENK_DOWNLOAD_DOMAIN}" expected_domain)
  string(TOLOWER "${ZENK_DOWNLOAD_HOSTS}" expected_hosts)
  string(REPLACE ";" "," expected_hosts "${expected_hosts}")
  target_compile_definitions(update_download_hosts_tests PRIVATE
    ZENK_EXPECTED_DOWNLOAD_DOMAIN="${expected_domain}"
    ZENK_EXPECTED_DOWNLOAD_HOSTS="${expected_hosts}")
endif()
