# Keys in PKCS#11 tokens: the URI, the PIN sources, the module calls.
# The one header the module calls need is p11-kit's pkcs11.h as installed on
# the build machine (libp11-kit-dev); it is copied into the build folder, so
# the Windows build includes the same header without anything of the host's
# include folders. Nothing of p11-kit is linked: modules are loaded at run
# time by their full path.
set(ZENK_PKCS11_HEADER "/usr/include/p11-kit-1/p11-kit/pkcs11.h" CACHE FILEPATH
    "p11-kit's pkcs11.h (libp11-kit-dev)")
if(NOT EXISTS "${ZENK_PKCS11_HEADER}")
  message(FATAL_ERROR "${ZENK_PKCS11_HEADER} is missing: run scripts/setup (libp11-kit-dev)")
endif()
configure_file("${ZENK_PKCS11_HEADER}" "${CMAKE_BINARY_DIR}/pkcs11-include/p11-kit/pkcs11.h" COPYONLY)

if(WIN32)
  set(zenk_terminal_pin ${CMAKE_CURRENT_LIST_DIR}/win32/terminal_pin.cpp)
else()
  set(zenk_terminal_pin ${CMAKE_CURRENT_LIST_DIR}/posix/terminal_pin.cpp)
endif()
add_library(zenk_sign_token STATIC
  ${CMAKE_CURRENT_LIST_DIR}/key_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pkcs11_uri.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_signer.cpp
  ${zenk_terminal_pin})
target_include_directories(zenk_sign_token PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(zenk_sign_token PRIVATE "${CMAKE_BINARY_DIR}/pkcs11-include")
target_link_libraries(zenk_sign_token PUBLIC zenk_sign_core zenk_platform ${CMAKE_DL_LIBS})
zenk_target_warnings(zenk_sign_token)

if(ZENK_BUILD_TESTS)
  zenk_add_test(zenk_sign_uri_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pkcs11_uri_test.cpp
    LIBS zenk_sign_token)
  if(NOT WIN32)
    find_file(ZENK_SOFTHSM_MODULE libsofthsm2.so PATHS /usr/lib/softhsm NO_DEFAULT_PATH)
    if(NOT ZENK_SOFTHSM_MODULE)
      message(FATAL_ERROR "libsofthsm2.so is missing: run scripts/setup (softhsm2)")
    endif()
    zenk_add_test(zenk_sign_token_tests
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/token_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/soft_token.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tests/terminal_run.cpp
      LIBS zenk_sign_core zenk_integrity zenk_testing_keys zenk_owner_keys_testing)
    target_include_directories(zenk_sign_token_tests PRIVATE "${CMAKE_BINARY_DIR}/pkcs11-include")
    target_compile_definitions(zenk_sign_token_tests PRIVATE
      ZENK_SIGN_EXE="$<TARGET_FILE:zenk-sign>"
      ZENK_SOFTHSM_MODULE="${ZENK_SOFTHSM_MODULE}"
      # a shared library that is no PKCS#11 module
      ZENK_NOT_A_MODULE="$<TARGET_FILE:zenk_vault>"
      ZENK_TESTING_LAUNCHER="$<TARGET_FILE:zenk-browser-testing>"
      ZENK_TESTING_VAULT="$<TARGET_FILE:zenk_vault_testing>"
      ZENK_ZV="$<TARGET_FILE:zv>"
      ZENK_SIGN_TESTING_EXE="$<TARGET_FILE:zenk-sign-testing>")
    add_dependencies(zenk_sign_token_tests zenk-sign zenk-sign-testing zenk_vault zenk_vault_testing
                     zv zenk-browser-testing)
  endif()
endif()

if(ZENK_BUILD_TESTS)
  # A PKCS#11 module of our own with libsodium inside, for the targets that
  # have no packaged token (Windows); built and run on every target.
  add_library(zenk_sign_test_module MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/test_module.cpp)
  target_include_directories(zenk_sign_test_module PRIVATE "${CMAKE_BINARY_DIR}/pkcs11-include")
  target_link_libraries(zenk_sign_test_module PRIVATE zenk_sodium)
  # The header then declares the module's own entry points as exported.
  target_compile_definitions(zenk_sign_test_module PRIVATE CRYPTOKI_EXPORTS)
  zenk_target_warnings(zenk_sign_test_module)
  # On Windows also the prompt, on a console that the test shares.
  if(WIN32)
    set(zenk_sign_console_run ${CMAKE_CURRENT_LIST_DIR}/tests/console_run.cpp)
  endif()
  zenk_add_test(zenk_sign_module_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/module_test.cpp ${zenk_sign_console_run}
    LIBS zenk_sign_core)
  target_compile_definitions(zenk_sign_module_tests PRIVATE
    ZENK_SIGN_EXE="$<TARGET_FILE:zenk-sign>"
    ZENK_TEST_MODULE="$<TARGET_FILE:zenk_sign_test_module>")
  add_dependencies(zenk_sign_module_tests zenk-sign zenk_sign_test_module)
endif()
