# The line tools end to end through the console host: joining into
# polylines, breaking at crossings, merging two lines.
add_executable(linetools_tests ${CMAKE_CURRENT_LIST_DIR}/linetools_test.cpp)
target_link_libraries(linetools_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(linetools_tests cadhost qrntool)
gtest_discover_tests(linetools_tests DISCOVERY_TIMEOUT 60)
