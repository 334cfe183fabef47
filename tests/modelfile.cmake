add_executable(modelfile_tests ${CMAKE_CURRENT_LIST_DIR}/modelfile_dom_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelfile_test.cpp ${CMAKE_CURRENT_LIST_DIR}/modelfile_stream_test.cpp)
target_link_libraries(modelfile_tests PRIVATE hosttest qrntool_parts GTest::gtest_main)
add_dependencies(modelfile_tests cadhost qrntool)
gtest_discover_tests(modelfile_tests DISCOVERY_TIMEOUT 60)
