# vexlor_discover_tests(TARGET [properties...]): the GoogleTest cases of TARGET become ctest
# tests, listed when ctest starts. An executable that lists no test (one that ends before
# GoogleTest starts, say) adds a failing TARGET_LISTS_NO_TESTS instead of vanishing; one that
# fails or crashes while listing stops ctest with its output.
include(GoogleTest)
function(vexlor_discover_tests target)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ${ARGN} TEST_LIST ${target}_TESTS)
    set(name ${target})
    set(check ${CMAKE_CURRENT_BINARY_DIR}/${target}_require_listed.cmake)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RequireListedTests.cmake.in ${check} @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${check})
endfunction()
