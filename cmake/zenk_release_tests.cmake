# The release workflow's test (Windows build): scripts/release signs the
# programs and the DLL with a throwaway certificate, writes the manifest,
# and the test-flavour launcher under Wine checks the assembled folder
# (scripts/tests/release_test).
find_program(ZENK_OSSLSIGNCODE osslsigncode)
find_program(ZENK_OPENSSL openssl)
if(NOT ZENK_OSSLSIGNCODE OR NOT ZENK_OPENSSL)
  message(FATAL_ERROR "osslsigncode and openssl are needed by the release test; bash scripts/setup installs them")
endif()
add_test(NAME ReleaseScript.SignsAssemblesAndTheLauncherVerifies
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/tests/release_test
    ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:zenk-browser-testing> $<TARGET_FILE:hostbridge> $<TARGET_FILE:quietlaunch>
    $<TARGET_FILE:zenk_vault> $<TARGET_FILE:zenk-sign>
    ${PROJECT_SOURCE_DIR}/testing/keys/test-test.key)
set_tests_properties(ReleaseScript.SignsAssemblesAndTheLauncherVerifies PROPERTIES ${ZENK_TEST_PROPERTIES})
