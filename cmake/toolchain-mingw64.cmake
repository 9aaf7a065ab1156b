# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-thread
# compilers, whose C++ runtime has std::thread and std::mutex). Programs run
# under Wine through cmake/wine-run.sh, which CTest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZENK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_ASM_COMPILER ${ZENK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZENK_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's own tree only; programs used
# during the build (none so far) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZENK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files, with the libraries that a static
# link needs as well (libgcrypt's libgpg-error and its ws2_32).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${ZENK_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Every program and the DLL carry their C and C++ runtimes (and winpthreads)
# inside, so nothing but system DLLs is needed beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
