# The break tool's cutting step in process, on curves of every kind of
# space: where a command in the console host cannot reach (its crossing
# window sees model space only).
add_executable(linepieces_tests ${CMAKE_CURRENT_LIST_DIR}/linepieces_test.cpp)
target_link_libraries(linepieces_tests PRIVATE qrntool_parts GTest::gtest_main)
target_include_directories(linepieces_tests PRIVATE ${CMAKE_SOURCE_DIR})
gtest_discover_tests(linepieces_tests DISCOVERY_TIMEOUT 60)
