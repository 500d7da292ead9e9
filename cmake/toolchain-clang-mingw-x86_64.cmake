set(VEXLOR_TARGET_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/ClangMingw.cmake)
