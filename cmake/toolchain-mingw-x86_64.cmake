set(VEXLOR_TARGET_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwTarget.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
