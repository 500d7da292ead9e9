# Shared by the toolchain files: a Windows target of mingw-w64 for VEXLOR_TARGET_ARCH (i686 or
# x86_64), its find root, and the Wine loader for its programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEXLOR_TARGET_ARCH})
set(VEXLOR_TARGET_TRIPLE ${VEXLOR_TARGET_ARCH}-w64-mingw32)
set(CMAKE_RC_COMPILER ${VEXLOR_TARGET_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXLOR_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VEXLOR_TARGET_ARCH STREQUAL "x86_64")
    # Debian has no /usr/bin/wine64; the plain loader would go through an extra 32-bit process.
    set(VEXLOR_WINE_LOADER /usr/lib/wine/wine64)
else()
    set(VEXLOR_WINE_LOADER wine)
endif()
