# What the DLL carries for its users: the version resource, the version header, the MSVC-format
# import library beside GNU's, and the target name a parent project or a package user links.
include(GNUInstallDirs)

set(VEXLOR_COPYRIGHT_YEAR 2026)
set(VEXLOR_COPYRIGHT_HOLDER "The VexlorProcMsgHelper authors")
set(VEXLOR_GENERATED_INCLUDE_DIR ${VEXLOR_GENERATED_DIR}/include)

configure_file(${CMAKE_CURRENT_LIST_DIR}/VexlorProcMsgHelperVersion.h.in
               ${VEXLOR_GENERATED_INCLUDE_DIR}/VexlorProcMsgHelperVersion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VexlorProcMsgHelper.rc.in
               ${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelper.rc @ONLY)

target_sources(VexlorProcMsgHelper PRIVATE ${VEXLOR_GENERATED_DIR}/VexlorProcMsgHelper.rc)
target_include_directories(VexlorProcMsgHelper
    PUBLIC $<BUILD_INTERFACE:${VEXLOR_GENERATED_INCLUDE_DIR}>
    INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
add_library(VexlorProcMsgHelper::VexlorProcMsgHelper ALIAS VexlorProcMsgHelper)

# link.exe and lld-link take no GNU import library for x86: the .def makes an MSVC-format one.
# With MSVC the linker's own import library is that one already.
if(NOT MSVC)
    get_target_property(vexlor_dll_sources VexlorProcMsgHelper SOURCES)
    get_target_property(vexlor_dll_dir VexlorProcMsgHelper SOURCE_DIR)
    list(FILTER vexlor_dll_sources INCLUDE REGEX "\\.def$")
    cmake_path(ABSOLUTE_PATH vexlor_dll_sources BASE_DIRECTORY ${vexlor_dll_dir}
               OUTPUT_VARIABLE VEXLOR_DEF_FILE)
    find_program(VEXLOR_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14
                 DOC "llvm-dlltool, which writes the MSVC-format import library")
    if(VEXLOR_DLLTOOL)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            set(machine i386:x86-64)
        else()
            set(machine i386)
        endif()
        set(VEXLOR_MSVC_IMPORT_LIB ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/VexlorProcMsgHelper.lib)
        add_custom_command(OUTPUT ${VEXLOR_MSVC_IMPORT_LIB}
                           COMMAND ${VEXLOR_DLLTOOL} -m ${machine} -d ${VEXLOR_DEF_FILE}
                                   -l ${VEXLOR_MSVC_IMPORT_LIB}
                           DEPENDS ${VEXLOR_DEF_FILE}
                           COMMENT "MSVC-format import library VexlorProcMsgHelper.lib")
        add_custom_target(VexlorProcMsgHelper_msvc_import ALL DEPENDS ${VEXLOR_MSVC_IMPORT_LIB})
    else()
        message(WARNING "llvm-dlltool not found: no MSVC-format VexlorProcMsgHelper.lib is made "
                        "(install llvm, or run scripts/setup).")
    endif()
endif()
