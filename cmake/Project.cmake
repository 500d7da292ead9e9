# Build-wide helpers: warnings, the Windows target and the Wine test runner.

# One interface target carries the warnings, as errors, whichever compiler builds; every target
# of the project links it privately.
add_library(vexlor_warning_flags INTERFACE)
if(MSVC)
    target_compile_options(vexlor_warning_flags INTERFACE /W4 /WX)
else()
    target_compile_options(vexlor_warning_flags INTERFACE -Wall -Wextra -Werror)
endif()
function(vexlor_warnings target)
    target_link_libraries(${target} PRIVATE vexlor_warning_flags)
endfunction()

# The properties of a test that names pipes from the tick count: such tests run one at a time,
# since two processes naming a pipe in the same millisecond get the same name. They start
# first, so that their chain runs beside the other tests instead of ending the suite alone.
set(VEXLOR_TICK_PIPE_LOCK RESOURCE_LOCK tick_pipe_name COST 2)
# The same for tests that run in the Wine prefix's twin (wine-run), a second such chain.
set(VEXLOR_TICK_PIPE_LOCK_APART RESOURCE_LOCK tick_pipe_name_apart COST 2
                                ENVIRONMENT VEXLOR_WINE_APART=1)

set(VEXLOR_WINDOWS ${WIN32})
set(VEXLOR_GNU_LIKE OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT MSVC)
    set(VEXLOR_GNU_LIKE ON)
endif()

# Debug information and __FILE__ name the sources relative to the checkout, so the shipped debug
# files do not carry the builder's folders; a debugger is pointed at the sources instead. A build
# folder outside the checkout gets a name of its own.
if(VEXLOR_GNU_LIKE)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_in_source)
    if(NOT binary_in_source)
        add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/)
    endif()
endif()

if(VEXLOR_WINDOWS)
    # Static runtime: nothing to copy next to the DLL, under Wine or on Windows.
    if(MSVC)
        set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    elseif(VEXLOR_GNU_LIKE)
        add_link_options(-static)
    endif()
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

    # Clang keeps its debug information in CodeView form, in a PDB beside each binary, as
    # MSVC's linker does by itself.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT MSVC)
        # The binary names its PDB by the file name alone, not by the build folder's path.
        add_compile_options(-gcodeview)
        add_link_options(-Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB%)
        set(VEXLOR_PDB ON)
    elseif(MSVC)
        set(VEXLOR_PDB ON)
    else()
        set(VEXLOR_PDB OFF)
    endif()

    # Windows programs of a cross build run under Wine, in the project's own prefix.
    if(CMAKE_CROSSCOMPILING)
        set(VEXLOR_WINEPREFIX "$ENV{WINEPREFIX}")
        if(NOT VEXLOR_WINEPREFIX)
            get_filename_component(VEXLOR_WINEPREFIX "${PROJECT_BINARY_DIR}/../wineprefix" ABSOLUTE)
        endif()
        if(NOT VEXLOR_WINE_LOADER)
            set(VEXLOR_WINE_LOADER wine)
        endif()
        set(VEXLOR_WINE_TMPDIR "${PROJECT_BINARY_DIR}/wine-tmp")
        configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                        WORLD_READ WORLD_EXECUTE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
    endif()
else()
    option(VEXLOR_SANITIZE "Build the host code with AddressSanitizer and UBSan" ON)
    if(VEXLOR_SANITIZE AND VEXLOR_GNU_LIKE)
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
