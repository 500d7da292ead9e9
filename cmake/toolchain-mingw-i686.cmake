set(VEXLOR_TARGET_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/MingwTarget.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
