# cmake -P: checks that an installed (or unpacked) tree holds what a host author and a packager
# need, and fails with the list of what is missing or wrong.
#   PREFIX   the tree
#   OBJDUMP  objdump of the target's binutils
#   PDB      ON when the debug information is a PDB, OFF for a split debug file
#   BUILT_IN folders of the build (checkout, build folder) that no shipped file may name
cmake_minimum_required(VERSION 3.25)
foreach(var PREFIX OBJDUMP PDB BUILT_IN)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckInstallTree.cmake needs -D${var}=...")
    endif()
endforeach()

set(dll bin/VexlorProcMsgHelper.dll)
set(package lib/cmake/VexlorProcMsgHelper)
set(doc share/doc/VexlorProcMsgHelper)
set(expected ${dll} bin/vexlor-peer.exe lib/VexlorProcMsgHelper.lib lib/libVexlorProcMsgHelper.dll.a
    include/VexlorProcMsgHelper.h include/VexlorProcMsgHelperVersion.h
    ${package}/VexlorProcMsgHelperConfig.cmake ${package}/VexlorProcMsgHelperConfigVersion.cmake
    ${package}/VexlorProcMsgHelperTargets.cmake
    ${doc}/LICENSE ${doc}/THIRD-PARTY-NOTICES ${doc}/README.md ${doc}/CHANGELOG.md
    ${doc}/protocol.md)
if(PDB)
    list(APPEND expected bin/VexlorProcMsgHelper.pdb)
else()
    list(APPEND expected ${dll}.debug)
endif()

set(faults "")
foreach(file IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${file}")
        list(APPEND faults "missing ${file}")
    endif()
endforeach()

if(EXISTS "${PREFIX}/${dll}")
    execute_process(COMMAND "${OBJDUMP}" -h "${PREFIX}/${dll}" OUTPUT_VARIABLE sections
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        list(APPEND faults "objdump cannot read ${dll}")
    endif()
    if(sections MATCHES "[ \t]\\.debug_")
        list(APPEND faults "${dll} is not stripped")
    endif()
    if(NOT sections MATCHES "[ \t]\\.rsrc[ \t]")
        list(APPEND faults "${dll} has no resources (no version resource)")
    endif()
    if(NOT PDB AND NOT sections MATCHES "[ \t]\\.gnu_debuglink[ \t]")
        list(APPEND faults "${dll} has no debug link to its debug file")
    endif()
    # The version resource's strings are UTF-16.
    file(STRINGS "${PREFIX}/${dll}" names ENCODING UTF-16LE REGEX "^(OriginalFilename|FileVersion)$")
    if(NOT names MATCHES "OriginalFilename" OR NOT names MATCHES "FileVersion")
        list(APPEND faults "${dll} has no version resource")
    endif()
endif()

# The debug files name the sources relative to the checkout: the builder's folders stay home.
file(GLOB_RECURSE binaries "${PREFIX}/bin/*")
foreach(binary IN LISTS binaries)
    foreach(folder IN LISTS BUILT_IN)
        string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${folder}")
        file(STRINGS "${binary}" hits REGEX "${pattern}" LIMIT_COUNT 1)
        if(hits)
            file(RELATIVE_PATH shown "${PREFIX}" "${binary}")
            list(APPEND faults "${shown} names the build folder ${folder}")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${PREFIX}:\n  ${faults}")
endif()
message(STATUS "${PREFIX}: complete")
