cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<documents> -DHEADER=<public header> [-DEXPECT=<file>] -P CheckDocLinks.cmake:
# fails, naming each, when a link of the documents or a path in the header's comments leads
# nowhere. With EXPECT, a file of one fault a line, it passes only when exactly those faults are
# found, so that the check itself is shown to see a broken link.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DocLinks.cmake)
vexlor_doc_link_faults("${ROOT}" "${HEADER}" faults)
if(DEFINED EXPECT)
    file(STRINGS "${EXPECT}" EXPECT)
    if(NOT faults STREQUAL EXPECT)
        list(JOIN faults "\n  " found)
        list(JOIN EXPECT "\n  " wanted)
        message(FATAL_ERROR "the link check found:\n  ${found}\nbut should have found:\n  ${wanted}")
    endif()
    message(STATUS "the link check found each broken link of ${ROOT}")
elseif(faults)
    list(JOIN faults "\n  " report)
    message(FATAL_ERROR "links that lead nowhere:\n  ${report}")
else()
    message(STATUS "every link of ${ROOT} and ${HEADER} resolves")
endif()
