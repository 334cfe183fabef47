# The console host as a user runs it: its help, a script typed at a
# terminal, profile folders, the registry at start, an installed copy moved.
add_executable(cadhost_tests ${CMAKE_CURRENT_LIST_DIR}/cadhost_test.cpp)
target_link_libraries(cadhost_tests PRIVATE hosttest GTest::gtest_main)
target_compile_definitions(cadhost_tests PRIVATE QZ_BINARY_DIR="${CMAKE_BINARY_DIR}" QZ_CMAKE="${CMAKE_COMMAND}")
add_dependencies(cadhost_tests cadhost qrntool)
gtest_discover_tests(cadhost_tests DISCOVERY_TIMEOUT 60)
