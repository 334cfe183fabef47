# Group editing, the dash linetype toggle and the global polyline width,
# end to end through the console host.
file(GLOB QZ_EDIT_TOOLS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/edit_tools_*.cpp)
add_executable(edit_tools_tests ${QZ_EDIT_TOOLS_TEST_SOURCES})
target_link_libraries(edit_tools_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(edit_tools_tests cadhost qrntool)
gtest_discover_tests(edit_tools_tests DISCOVERY_TIMEOUT 60)
