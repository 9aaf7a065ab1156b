# Settings of the Windows (mingw-w64) build that must be in place before the
# folders look for their libraries.

# Programs and the DLL are linked statically (the toolchain's -static), so a
# library is found as its static archive, never as a DLL's import library
# (libgcrypt.dll.a would make every program need libgcrypt-20.dll beside it).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
