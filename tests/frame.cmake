add_executable(frame_tests ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/products_test.cpp)
target_link_libraries(frame_tests PRIVATE hosttest qrntool_parts GTest::gtest_main)
add_dependencies(frame_tests cadhost qrntool)
gtest_discover_tests(frame_tests DISCOVERY_TIMEOUT 60)
