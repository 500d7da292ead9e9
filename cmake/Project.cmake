# Build-wide helpers: warnings, the Windows target and the Wine test runner.

# One interface target carries the warnings; every target of the project links it privately.
add_library(vexlor_warning_flags INTERFACE)
target_compile_options(vexlor_warning_flags INTERFACE -Wall -Wextra -Werror)
function(vexlor_warnings target)
    target_link_libraries(${target} PRIVATE vexlor_warning_flags)
endfunction()

set(VEXLOR_WINDOWS ${WIN32})

if(VEXLOR_WINDOWS)
    # Static runtime: nothing to copy next to the DLL, under Wine or on Windows.
    add_link_options(-static)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

    set(VEXLOR_WINEPREFIX "$ENV{WINEPREFIX}")
    if(NOT VEXLOR_WINEPREFIX)
        get_filename_component(VEXLOR_WINEPREFIX "${CMAKE_BINARY_DIR}/../wineprefix" ABSOLUTE)
    endif()
    set(VEXLOR_WINE_TMPDIR "${CMAKE_BINARY_DIR}/wine-tmp")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
    option(VEXLOR_SANITIZE "Build the host code with AddressSanitizer and UBSan" ON)
    if(VEXLOR_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()

    # libFuzzer targets instead of the tests: every object carries coverage instrumentation,
    # and only the fuzz executables link libFuzzer's main.
    option(VEXLOR_FUZZ "Build the libFuzzer targets (clang only) instead of the tests" OFF)
    if(VEXLOR_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            message(FATAL_ERROR "VEXLOR_FUZZ needs clang (libFuzzer); use the host-fuzz preset.")
        endif()
        if(NOT VEXLOR_SANITIZE)
            message(FATAL_ERROR "VEXLOR_FUZZ without VEXLOR_SANITIZE would miss the faults it hunts.")
        endif()
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()
