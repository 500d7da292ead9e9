set(VEXLOR_TARGET_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/ClangMingw.cmake)
