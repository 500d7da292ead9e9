# cmake -P: checks that an installed (or unpacked) tree holds what a host author and a packager
# need, and fails with the list of what is missing or wrong.
#   PREFIX   the tree
#   OBJDUMP  objdump of the target's binutils
#   PDB      ON when the debug information is a PDB, OFF for a split debug file
#   BUILT_IN folders of the build (checkout, build folder) that no shipped file may name
#   SOURCE_DIR (optional) the checkout, whose docs/ and examples/ must all be there
#   FINGERPRINT (optional) the fingerprint the DLL's version resource must carry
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
    ${doc}/examples/CMakeLists.txt)
# Every page and example of the checkout, when the checkout is at hand.
if(DEFINED SOURCE_DIR)
    file(GLOB_RECURSE shipped RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/docs/*.md"
         "${SOURCE_DIR}/examples/*")
    list(TRANSFORM shipped PREPEND "${doc}/")
    list(APPEND expected ${shipped})
endif()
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
    if(DEFINED FINGERPRINT)
        file(STRINGS "${PREFIX}/${dll}" values ENCODING UTF-16LE
             REGEX "^(ChannelFingerprint|[0-9a-f]+)$")
        list(FIND values ChannelFingerprint at)
        set(found "")
        if(at GREATER_EQUAL 0)
            math(EXPR at "${at} + 1")
            list(GET values ${at} found)
        endif()
        if(NOT found STREQUAL FINGERPRINT)
            list(APPEND faults "${dll}'s ChannelFingerprint is \"${found}\", not ${FINGERPRINT}")
        endif()
    endif()
endif()

# The binaries and their debug files name the sources relative to the checkout: the builder's
# folders stay home. A PDB is left out: lld 14 writes the compile and link command lines, with
# their folders, into it, and has no switch against that.
file(GLOB_RECURSE binaries "${PREFIX}/bin/*")
list(FILTER binaries EXCLUDE REGEX "\\.pdb$")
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

# Every link of the installed documents, and every document the header names, resolves there.
include(${CMAKE_CURRENT_LIST_DIR}/DocLinks.cmake)
vexlor_doc_link_faults("${PREFIX}/${doc}" "${PREFIX}/include/VexlorProcMsgHelper.h" link_faults)
list(APPEND faults ${link_faults})

if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${PREFIX}:\n  ${faults}")
endif()
message(STATUS "${PREFIX}: complete")
