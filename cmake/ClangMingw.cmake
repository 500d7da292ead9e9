# clang and lld for a mingw-w64 target, on Debian's mingw-w64 headers and its -posix GCC
# runtime, which clang does not find by itself. That runtime keeps thread-local data the
# emulated way.
include(${CMAKE_CURRENT_LIST_DIR}/MingwTarget.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${VEXLOR_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${VEXLOR_TARGET_TRIPLE})
set(vexlor_gcc_runtime /usr/lib/gcc/${VEXLOR_TARGET_TRIPLE}/12-posix)
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls -isystem ${vexlor_gcc_runtime}/include/c++ -isystem ${vexlor_gcc_runtime}/include/c++/${VEXLOR_TARGET_TRIPLE}")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${vexlor_gcc_runtime} -lpthread")
endforeach()
# CMake's GNU rule wraps whole archives in --push-state/--pop-state, which lld 14's mingw mode
# does not know.
foreach(lang C CXX)
    set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE
        "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
    set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endforeach()
