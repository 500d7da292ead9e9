# cmake --install: the DLL (stripped, its debug information beside it), both import libraries,
# the public headers, the CMake package and the documents.
#
# Components: Runtime (what a host ships: bin/), Development (import libraries, headers, the
# package), Documentation. Another executable joins the install tree with
# vexlor_install_program(<target>), which gives it the same bin/ folder (VEXLOR_INSTALL_BINDIR)
# and debug handling; it does nothing when VEXLOR_INSTALL is off.
include(CMakePackageConfigHelpers)

set(VEXLOR_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Folder for the DLL and programs")
set(VEXLOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VexlorProcMsgHelper CACHE STRING
    "Folder for the CMake package")

# Installs the debug information of an installed binary: the PDB the linker wrote, or with GCC
# a debug file split from the binary, which keeps a debug link to it.
function(vexlor_install_debug_info target)
    if(NOT VEXLOR_INSTALL)
        return()
    endif()
    if(VEXLOR_PDB)
        # MSVC's linker writes no PDB in a configuration without debug information.
        set(optional "")
        if(MSVC)
            set(optional OPTIONAL)
        endif()
        install(FILES $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb
                DESTINATION ${VEXLOR_INSTALL_BINDIR} COMPONENT Runtime ${optional})
    endif()
    if(CMAKE_OBJCOPY)
        install(CODE "set(VEXLOR_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(VEXLOR_PDB ${VEXLOR_PDB})
set(VEXLOR_SPLIT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VEXLOR_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SplitDebug.cmake\")" COMPONENT Runtime)
    endif()
endfunction()

function(vexlor_install_program target)
    if(NOT VEXLOR_INSTALL)
        return()
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${VEXLOR_INSTALL_BINDIR} COMPONENT Runtime)
    vexlor_install_debug_info(${target})
endfunction()

if(NOT VEXLOR_INSTALL)
    return()
endif()

install(TARGETS VexlorProcMsgHelper EXPORT VexlorProcMsgHelperTargets
        RUNTIME DESTINATION ${VEXLOR_INSTALL_BINDIR} COMPONENT Runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
vexlor_install_debug_info(VexlorProcMsgHelper)
if(VEXLOR_MSVC_IMPORT_LIB)
    install(FILES ${VEXLOR_MSVC_IMPORT_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/VexlorProcMsgHelper.h
              ${VEXLOR_GENERATED_INCLUDE_DIR}/VexlorProcMsgHelperVersion.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

install(EXPORT VexlorProcMsgHelperTargets NAMESPACE VexlorProcMsgHelper::
        DESTINATION ${VEXLOR_INSTALL_CMAKEDIR} COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VexlorProcMsgHelperConfig.cmake.in
                              ${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelperConfig.cmake
                              INSTALL_DESTINATION ${VEXLOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelperConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelperConfig.cmake
              ${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelperConfigVersion.cmake
        DESTINATION ${VEXLOR_INSTALL_CMAKEDIR} COMPONENT Development)

# The documents keep the checkout's layout, so that every link of the README and of the pages,
# and every document the header names, resolves in the installed tree as in the sources.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT Documentation FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT Documentation)
