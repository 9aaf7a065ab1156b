# Tests of the update operations through the call interface: the test-key
# build of the shared library loaded at run time, and the static call frame
# with a test clock. Both sign announcements with the test keys
# (vault/src/update/tests/test_keys.cpp, through zenk-sign's signing core).
set(update_test_support
  ${PROJECT_SOURCE_DIR}/vault/src/update/tests/test_keys.cpp)

# The test binary opens and seals states itself, so it carries the update
# operations (with the test flavour's key ring and hosts) beside the
# library it loads.
zenk_add_test(update_library_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_library_test.cpp ${update_test_support}
  LIBS zenk_update_ops zenk_owner_keys_testing zenk_download_hosts_testing zenk_sign_core)
target_compile_definitions(update_library_tests PRIVATE
  ZENK_TEST_KEYS_DIR="${PROJECT_SOURCE_DIR}/testing/keys")
add_dependencies(update_library_tests zenk_vault_testing zenk_vault)

zenk_add_test(update_clock_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_clock_test.cpp ${update_test_support}
  LIBS zenk_ffi_testing zenk_sign_core)
target_compile_definitions(update_clock_tests PRIVATE
  ZENK_TEST_KEYS_DIR="${PROJECT_SOURCE_DIR}/testing/keys")

if(WIN32)
  add_test(NAME vault_testing_exports_only_call_interface
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:zenk_vault_testing> -DOBJDUMP=${CMAKE_OBJDUMP}
                   -P ${PROJECT_SOURCE_DIR}/vault/tests/check_exports.cmake)
else()
  add_test(NAME vault_testing_exports_only_call_interface
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:zenk_vault_testing> -DNM=${CMAKE_NM}
                   -P ${PROJECT_SOURCE_DIR}/vault/tests/check_exports.cmake)
endif()
