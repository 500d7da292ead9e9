# cmake -P: builds a host with the MSVC ABI and no C runtime, by clang in MSVC mode and lld-link,
# against an installed tree's (or an unpacked archive's) VexlorProcMsgHelper.lib, and puts the
# DLL beside it.
#   PREFIX   the installed tree or unpacked archive
#   ARCH     i686 or x86_64, the archive's bitness
#   OUT      folder for the program (emptied first)
#   SOURCE   the host's source (default: NoRuntimeHost.cpp beside this file); the program is
#            named after it
#   CLANG, LLD_LINK, DLLTOOL   the tools (default: clang++, lld-link, llvm-dlltool from PATH)
# The host may call only the system functions listed below (the import libraries written here
# cover those, as there is no Windows SDK); add the ones yours needs, with their x86 stack sizes.
cmake_minimum_required(VERSION 3.25)
foreach(var PREFIX ARCH OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "BuildMsvcHost.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT DEFINED SOURCE)
    set(SOURCE "${CMAKE_CURRENT_LIST_DIR}/NoRuntimeHost.cpp")
endif()
foreach(tool CLANG:clang++ LLD_LINK:lld-link DLLTOOL:llvm-dlltool)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 var)
    list(GET tool 1 name)
    if(NOT DEFINED ${var})
        find_program(${var} NAMES ${name} ${name}-14 REQUIRED)
    endif()
endforeach()

set(kernel32 GetStdHandle@4 WriteFile@20 GetTickCount@0 ExitProcess@4)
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
    foreach(name IN LISTS ${dll})
        if(ARCH STREQUAL "x86_64")
            string(REGEX REPLACE "@[0-9]+$" "" name "${name}")
        endif()
        string(APPEND def "    ${name}\n")
    endforeach()
    file(WRITE "${OUT}/${dll}.def" "${def}")
    run("${DLLTOOL}" -k -m ${machine} -d ${dll}.def -l ${dll}.lib)
endforeach()

get_filename_component(source "${SOURCE}" ABSOLUTE)
get_filename_component(program "${SOURCE}" NAME_WE)
run("${CLANG}" --target=${ARCH}-pc-windows-msvc -ffreestanding -fms-extensions -fms-compatibility
    -fno-exceptions -fno-rtti -O2 -Wall -Wextra -Werror -I "${PREFIX}/include"
    -c "${source}" -o ${program}.obj)
run("${LLD_LINK}" /nologo /entry:main /subsystem:console /nodefaultlib /out:${program}.exe
    ${program}.obj "${PREFIX}/lib/VexlorProcMsgHelper.lib" kernel32.lib user32.lib)
file(COPY "${PREFIX}/bin/VexlorProcMsgHelper.dll" DESTINATION "${OUT}")
message(STATUS "${OUT}/${program}.exe")
