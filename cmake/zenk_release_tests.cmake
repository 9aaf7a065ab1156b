# The release workflow's test (Windows build): scripts/release signs the
# programs and the DLL with a throwaway certificate, writes the manifest,
# and the test-flavour launcher under Wine checks the assembled folder
# (scripts/tests/release_test). It signs with keys in files and in SoftHSM
# tokens.
find_program(ZENK_OSSLSIGNCODE osslsigncode)
find_program(ZENK_OPENSSL openssl)
if(NOT ZENK_OSSLSIGNCODE OR NOT ZENK_OPENSSL)
  message(FATAL_ERROR "osslsigncode and openssl are needed by the release test; bash scripts/setup installs them")
endif()
# Build-machine files: the cross build's find root must not hide them.
find_file(ZENK_SOFTHSM_MODULE libsofthsm2.so PATHS /usr/lib/softhsm NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(ZENK_SOFTHSM_UTIL softhsm2-util)
execute_process(COMMAND ${ZENK_OPENSSL} engine pkcs11 RESULT_VARIABLE zenk_no_pkcs11_engine
                OUTPUT_QUIET ERROR_QUIET)
if(NOT ZENK_SOFTHSM_MODULE OR NOT ZENK_SOFTHSM_UTIL OR zenk_no_pkcs11_engine)
  message(FATAL_ERROR "SoftHSM (softhsm2) and OpenSSL's PKCS#11 engine (libengine-pkcs11-openssl) "
                      "are needed by the release test; bash scripts/setup installs them")
endif()

# zenk-sign.exe under Wine cannot load SoftHSM, a Linux module: the token
# forms sign the manifest with zenk-sign built for the build machine, as an
# owner does, in a project of its own (a cross build has one compiler).
include(ExternalProject)
set(zenk_host_dir ${PROJECT_BINARY_DIR}/host-zenk-sign)
ExternalProject_Add(host_zenk_sign
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${zenk_host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENK_WERROR=ON
             -DZENK_BUILD_TESTS=OFF -DZENK_BUILD_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${zenk_host_dir} --target zenk-sign
  # The tool's sources are this project's: its own build decides what changed.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${zenk_host_dir}/bin/zenk-sign)

add_test(NAME ReleaseScript.SignsAssemblesAndTheLauncherVerifies
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/tests/release_test
    ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:zenk-browser-testing> $<TARGET_FILE:hostbridge> $<TARGET_FILE:quietlaunch>
    $<TARGET_FILE:zenk_vault> $<TARGET_FILE:zenk-sign>
    ${PROJECT_SOURCE_DIR}/testing/keys/test-test.key
    ${zenk_host_dir}/bin/zenk-sign ${ZENK_SOFTHSM_MODULE})
set_tests_properties(ReleaseScript.SignsAssemblesAndTheLauncherVerifies PROPERTIES ${ZENK_TEST_PROPERTIES})
