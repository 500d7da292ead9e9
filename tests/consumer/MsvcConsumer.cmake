# cmake -P: builds a host (ConsumerHost.cpp unless told) with the MSVC ABI and no C runtime,
# linked by lld-link against VexlorProcMsgHelper.lib, and puts the DLL beside it.
#   CLANG, LLD_LINK, DLLTOOL  the tools
#   ARCH                      i686 or x86_64
#   PREFIX                    the installed tree, or else all three of:
#   INCLUDE, IMPORT_LIB, DLL  the public header's folder, the MSVC-format import library, the DLL
#   SOURCE                    the host's one source file, C++ or C (.c, built as C89)
#   OUT                       folder for the program, named after SOURCE: <name>_msvc.exe
cmake_minimum_required(VERSION 3.25)
foreach(var CLANG LLD_LINK DLLTOOL ARCH OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "MsvcConsumer.cmake needs -D${var}=...")
    endif()
endforeach()
if(DEFINED PREFIX)
    set(INCLUDE "${PREFIX}/include")
    set(IMPORT_LIB "${PREFIX}/lib/VexlorProcMsgHelper.lib")
    set(DLL "${PREFIX}/bin/VexlorProcMsgHelper.dll")
endif()
if(NOT DEFINED SOURCE)
    get_filename_component(SOURCE "${CMAKE_CURRENT_LIST_DIR}/ConsumerHost.cpp" ABSOLUTE)
    set(name consumer_host)
else()
    get_filename_component(name "${SOURCE}" NAME_WE)
endif()
if(SOURCE MATCHES "\\.c$")
    set(language -x c -std=c89 -pedantic)
else()
    set(language -fno-exceptions -fno-rtti)
endif()

# The system imports the host makes, with their i686 stack sizes; MSVC-format import
# libraries for them are written here, as there is no SDK.
set(kernel32 GetStdHandle@4 WriteFile@20 GetTickCount@0 ExitProcess@4 GetCurrentProcessId@0
             CreateFileA@28 CloseHandle@4)
set(user32 PeekMessageA@20 DispatchMessageA@4 MsgWaitForMultipleObjects@20)
if(ARCH STREQUAL "x86_64")
    set(machine i386:x86-64)
else()
    set(machine i386)
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed: ${command}")
    endif()
endfunction()

foreach(dll kernel32 user32)
    set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
    foreach(name IN LISTS ${dll})
        if(ARCH STREQUAL "x86_64")
            string(REGEX REPLACE "@[0-9]+$" "" name "${name}")
        endif()
        string(APPEND def "    ${name}\n")
    endforeach()
    file(WRITE "${OUT}/${dll}.def" "${def}")
    run("${DLLTOOL}" -k -m ${machine} -d ${dll}.def -l ${dll}.lib)
endforeach()

run("${CLANG}" --target=${ARCH}-pc-windows-msvc -ffreestanding -fms-extensions -fms-compatibility
    ${language} -O2 -Wall -Wextra -Werror -I "${INCLUDE}"
    -c "${SOURCE}" -o ${name}_msvc.obj)
run("${LLD_LINK}" /nologo /entry:main /subsystem:console /nodefaultlib /out:${name}_msvc.exe
    ${name}_msvc.obj "${IMPORT_LIB}" kernel32.lib user32.lib)
file(COPY "${DLL}" DESTINATION "${OUT}")
