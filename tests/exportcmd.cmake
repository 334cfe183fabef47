# The export commands end to end through the console host, on the sample
# project's drawings.
add_executable(exportcmd_tests ${CMAKE_CURRENT_LIST_DIR}/exportcmd_test.cpp)
target_link_libraries(exportcmd_tests PRIVATE hosttest LibXml2::LibXml2 GTest::gtest_main)
add_dependencies(exportcmd_tests cadhost qrntool)
gtest_discover_tests(exportcmd_tests DISCOVERY_TIMEOUT 60)
