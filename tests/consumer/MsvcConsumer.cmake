# cmake -P: builds ConsumerHost.cpp as a host with the MSVC ABI and no C runtime, linked by
# lld-link against an installed tree's VexlorProcMsgHelper.lib, and puts the DLL beside it.
#   CLANG, LLD_LINK, DLLTOOL  the tools
#   ARCH                      i686 or x86_64
#   PREFIX                    the installed tree
#   OUT                       folder for the program
cmake_minimum_required(VERSION 3.25)
foreach(var CLANG LLD_LINK DLLTOOL ARCH PREFIX OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "MsvcConsumer.cmake needs -D${var}=...")
    endif()
endforeach()

# The system imports the host makes, with their i686 stack sizes; MSVC-format import
# libraries for them are written here, as there is no SDK.
set(kernel32 GetStdHandle@4 WriteFile@20 GetTickCount@0 ExitProcess@4)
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

get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/ConsumerHost.cpp" ABSOLUTE)
run("${CLANG}" --target=${ARCH}-pc-windows-msvc -ffreestanding -fms-extensions -fms-compatibility
    -fno-exceptions -fno-rtti -O2 -Wall -Wextra -Werror -I "${PREFIX}/include"
    -c "${source}" -o consumer_host_msvc.obj)
run("${LLD_LINK}" /nologo /entry:main /subsystem:console /nodefaultlib /out:consumer_host_msvc.exe
    consumer_host_msvc.obj "${PREFIX}/lib/VexlorProcMsgHelper.lib" kernel32.lib user32.lib)
file(COPY "${PREFIX}/bin/VexlorProcMsgHelper.dll" DESTINATION "${OUT}")
