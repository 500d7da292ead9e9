# Tests of the library as its users take it: the preset's build is installed afresh and checked
# for completeness, then tests/consumer is configured as a project of its own that finds the
# package, the same host is built with the MSVC ABI by clang and lld-link against the
# MSVC-format import library, and once more with the library's sources added to its build. Each
# host connects a server and a client in one process and exchanges a message under Wine.
set(consumer_root ${PROJECT_BINARY_DIR}/consumer)
set(consumer_prefix ${consumer_root}/install)
set(consumer_source ${PROJECT_SOURCE_DIR}/tests/consumer)
# A host's run: it needs the wine session and the fixture that made the host.
function(vexlor_consumer_test name fixture)
    set_tests_properties(${name} PROPERTIES ${VEXLOR_TICK_PIPE_LOCK} TIMEOUT 300
                         PASS_REGULAR_EXPRESSION "host: exchange complete"
                         FIXTURES_REQUIRED "wine_session;${fixture}")
endfunction()

add_test(NAME consumer_install
         COMMAND sh -c "rm -rf '${consumer_root}' && exec '${CMAKE_COMMAND}' --install '${PROJECT_BINARY_DIR}' --prefix '${consumer_prefix}' --config $<CONFIG>")
set_tests_properties(consumer_install PROPERTIES FIXTURES_SETUP consumer_tree TIMEOUT 120)
add_test(NAME consumer_tree_complete
         COMMAND ${CMAKE_COMMAND} -DPREFIX=${consumer_prefix} -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DPDB=${VEXLOR_PDB} "-DBUILT_IN=${PROJECT_SOURCE_DIR}$<SEMICOLON>${PROJECT_BINARY_DIR}"
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DFINGERPRINT=${VEXLOR_CHANNEL_FINGERPRINT}
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckInstallTree.cmake)
set_tests_properties(consumer_tree_complete PROPERTIES FIXTURES_REQUIRED consumer_tree TIMEOUT 60)
# The command-line peer runs from the installed tree with the installed DLL: with no server
# to connect to, it names the client's code for a missing pipe.
add_test(NAME consumer_installed_peer_tool
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${consumer_prefix}/bin/vexlor-peer.exe connect _p_0)
set_tests_properties(consumer_installed_peer_tool PROPERTIES
                     FIXTURES_REQUIRED "wine_session;consumer_tree" TIMEOUT 60
                     PASS_REGULAR_EXPRESSION "^failed 12 ProcMsgNoSuchPipe")
# ... and tells which settings the installed DLL was built with.
add_test(NAME consumer_installed_peer_version
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${consumer_prefix}/bin/vexlor-peer.exe --version)
set_tests_properties(consumer_installed_peer_version PROPERTIES
                     FIXTURES_REQUIRED "wine_session;consumer_tree" TIMEOUT 60
                     PASS_REGULAR_EXPRESSION "\nfingerprint ${VEXLOR_CHANNEL_FINGERPRINT}\n")

# The README's vexlor-peer how-to for Wine, line by line, from the installed tree zipped as the
# release archive, in a Wine prefix that only its own lines prepare.
if(CMAKE_CROSSCOMPILING)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(archive VexlorProcMsgHelper-${PROJECT_VERSION}-x64)
    else()
        set(archive VexlorProcMsgHelper-${PROJECT_VERSION}-x86)
    endif()
    add_test(NAME consumer_peer_howto
             COMMAND sh ${consumer_source}/peer-howto.sh ${consumer_prefix} ${archive}
                        ${PROJECT_BINARY_DIR}/peer-howto)
    set_tests_properties(consumer_peer_howto PROPERTIES FIXTURES_REQUIRED consumer_tree TIMEOUT 300
                         PASS_REGULAR_EXPRESSION "the server printed what the README says")
endif()

set(toolchain "")
if(CMAKE_TOOLCHAIN_FILE)
    set(toolchain -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()
add_test(NAME consumer_find_package
         COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${consumer_source} ${consumer_root}/find_package
                 --build-generator ${CMAKE_GENERATOR} --build-noclean
                 --build-options ${toolchain} -DCMAKE_BUILD_TYPE=$<CONFIG>
                                 -DVexlorProcMsgHelper_DIR=${consumer_prefix}/${CMAKE_INSTALL_LIBDIR}/cmake/VexlorProcMsgHelper
                 --test-command ${CMAKE_CROSSCOMPILING_EMULATOR} ${consumer_root}/find_package/consumer_host.exe)
vexlor_consumer_test(consumer_find_package consumer_tree)

# The examples as a user finds them in the installed documents: built as a project of their own
# against the package, the main host starts the game host beside it and they trade messages.
set(examples_build ${consumer_root}/examples)
add_test(NAME consumer_installed_examples
         COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test
                 ${consumer_prefix}/${CMAKE_INSTALL_DOCDIR}/examples ${examples_build}
                 --build-generator ${CMAKE_GENERATOR} --build-noclean
                 --build-options ${toolchain} -DCMAKE_BUILD_TYPE=$<CONFIG>
                                 -DVexlorProcMsgHelper_DIR=${consumer_prefix}/${CMAKE_INSTALL_LIBDIR}/cmake/VexlorProcMsgHelper
                 --test-command sh -c "cd '${examples_build}' && exec ${CMAKE_CROSSCOMPILING_EMULATOR} ./main_host.exe")
vexlor_consumer_test(consumer_installed_examples consumer_tree)
set_tests_properties(consumer_installed_examples PROPERTIES
                     PASS_REGULAR_EXPRESSION "main: done, exchange complete")

# The same host with the library's sources added to its build. Built outside the fresh install
# tree, so that a second run builds only what changed; the build holds no pipe lock.
set(subdirectory_build ${PROJECT_BINARY_DIR}/consumer-subdirectory)
add_test(NAME consumer_add_subdirectory_build
         COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${consumer_source} ${subdirectory_build}
                 --build-generator ${CMAKE_GENERATOR} --build-noclean
                 --build-options ${toolchain} -DCMAKE_BUILD_TYPE=$<CONFIG>
                                 -DVEXLOR_SOURCE_DIR=${PROJECT_SOURCE_DIR})
set_tests_properties(consumer_add_subdirectory_build PROPERTIES
                     FIXTURES_SETUP consumer_subdirectory TIMEOUT 300
                     ENVIRONMENT CMAKE_BUILD_PARALLEL_LEVEL=4)
add_test(NAME consumer_add_subdirectory
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${subdirectory_build}/consumer_host.exe)
vexlor_consumer_test(consumer_add_subdirectory consumer_subdirectory)

find_program(VEXLOR_CLANGXX NAMES clang++ clang++-14 DOC "clang++ for the MSVC-ABI consumer test")
find_program(VEXLOR_LLD_LINK NAMES lld-link lld-link-14 DOC "lld-link for the MSVC-ABI consumer test")
if(VEXLOR_CLANGXX AND VEXLOR_LLD_LINK AND VEXLOR_DLLTOOL)
    # The recipe and the host as the installed documents ship them.
    set(out ${consumer_root}/msvc)
    set(recipe ${consumer_prefix}/${CMAKE_INSTALL_DOCDIR}/examples/msvc/BuildMsvcHost.cmake)
    add_test(NAME consumer_msvc_abi
             COMMAND sh -c "'${CMAKE_COMMAND}' -DCLANG='${VEXLOR_CLANGXX}' -DLLD_LINK='${VEXLOR_LLD_LINK}' -DDLLTOOL='${VEXLOR_DLLTOOL}' -DARCH=${CMAKE_SYSTEM_PROCESSOR} -DPREFIX='${consumer_prefix}' -DOUT='${out}' -P '${recipe}' && exec ${CMAKE_CROSSCOMPILING_EMULATOR} '${out}/NoRuntimeHost_msvc.exe'")
    vexlor_consumer_test(consumer_msvc_abi consumer_tree)
else()
    message(STATUS "clang++, lld-link or llvm-dlltool missing: no MSVC-ABI consumer test.")
endif()
