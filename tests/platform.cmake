add_executable(platform_tests ${CMAKE_CURRENT_LIST_DIR}/platform_win_test.cpp)
target_link_libraries(platform_tests PRIVATE hosttest GTest::gtest_main)
gtest_discover_tests(platform_tests DISCOVERY_TIMEOUT 60)
