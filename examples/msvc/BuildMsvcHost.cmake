# cmake -P: builds a host with the MSVC ABI and no C runtime, by clang in MSVC mode and lld-link,
# against VexlorProcMsgHelper.lib, and puts the DLL beside it.
#   ARCH                      i686 or x86_64, the DLL's bitness
#   PREFIX                    an installed tree or unpacked release archive, or else all three of:
#   INCLUDE, IMPORT_LIB, DLL  the public header's folder, the MSVC-format import library, the DLL
#   SOURCE                    the host's one source file, C++ or C (.c, built as C89); default:
#                             NoRuntimeHost.cpp beside this file
#   OUT                       folder for the program (emptied first), named after SOURCE:
#                             <name>_msvc.exe
#   CLANG, LLD_LINK, DLLTOOL  the tools (default: clang, lld-link, llvm-dlltool from PATH)
# The host may call only the system functions listed below (import libraries for them are
# written here, as there is no Windows SDK; HostSystemCalls.h declares them): add what yours
# needs, with its x86 stack size.
cmake_minimum_required(VERSION 3.25)
foreach(var ARCH OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "BuildMsvcHost.cmake needs -D${var}=...")
    endif()
endforeach()
foreach(tool CLANG:clang LLD_LINK:lld-link DLLTOOL:llvm-dlltool)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 var)
    list(GET tool 1 name)
    if(NOT DEFINED ${var})
        find_program(${var} NAMES ${name} ${name}-14 REQUIRED)
    endif()
endforeach()
if(DEFINED PREFIX)
    set(INCLUDE "${PREFIX}/include")
    set(IMPORT_LIB "${PREFIX}/lib/VexlorProcMsgHelper.lib")
    set(DLL "${PREFIX}/bin/VexlorProcMsgHelper.dll")
endif()
foreach(var INCLUDE IMPORT_LIB DLL)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "BuildMsvcHost.cmake needs -DPREFIX=... or -D${var}=...")
    endif()
endforeach()
if(NOT DEFINED SOURCE)
    set(SOURCE "${CMAKE_CURRENT_LIST_DIR}/NoRuntimeHost.cpp")
endif()
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
get_filename_component(name "${SOURCE}" NAME_WE)
if(SOURCE MATCHES "\\.c$")
    set(language -x c -std=c89 -pedantic)
else()
    set(language -x c++ -fno-exceptions -fno-rtti)
endif()

# The system imports the hosts make, with their i686 stack sizes.
set(kernel32 GetStdHandle@4 WriteFile@20 GetTickCount@0 ExitProcess@4 GetCurrentProcessId@0
             CreateFileA@28 CloseHandle@4)
set(user32 PeekMessageA@20 DispatchMessageA@4 MsgWaitForMultipleObjects@20)
if(ARCH STREQUAL "x86_64")
    set(machine i386:x86-64)
elseif(ARCH STREQUAL "i686")
    set(machine i386)
else()
    message(FATAL_ERROR "ARCH must be i686 or x86_64, not \"${ARCH}\"")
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
    foreach(import IN LISTS ${dll})
        if(ARCH STREQUAL "x86_64")
            string(REGEX REPLACE "@[0-9]+$" "" import "${import}")
        endif()
        string(APPEND def "    ${import}\n")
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
message(STATUS "${OUT}/${name}_msvc.exe")
