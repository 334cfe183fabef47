# The section commands through the console host.
add_executable(section_tests ${CMAKE_CURRENT_LIST_DIR}/section_test.cpp)
target_link_libraries(section_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(section_tests cadhost qrntool)
gtest_discover_tests(section_tests DISCOVERY_TIMEOUT 60)
