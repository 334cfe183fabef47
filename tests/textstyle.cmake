# The text style manager end to end through the console host.
add_executable(textstyle_tests ${CMAKE_CURRENT_LIST_DIR}/textstyle_test.cpp)
target_link_libraries(textstyle_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(textstyle_tests cadhost qrntool)
gtest_discover_tests(textstyle_tests DISCOVERY_TIMEOUT 60)
