add_executable(modelfile_tests ${CMAKE_CURRENT_LIST_DIR}/modelfile_dom_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelfile_test.cpp
  ${CMAKE_SOURCE_DIR}/modelfile/model_document.cpp ${CMAKE_SOURCE_DIR}/modelfile/post_process.cpp
  ${CMAKE_SOURCE_DIR}/modelfile/qzl_cipher.cpp ${CMAKE_SOURCE_DIR}/export/own_elements.cpp
  ${CMAKE_SOURCE_DIR}/export/export_config.cpp ${CMAKE_SOURCE_DIR}/common/support.cpp)
target_link_libraries(modelfile_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(modelfile_tests cadhost qrntool)
gtest_discover_tests(modelfile_tests DISCOVERY_TIMEOUT 60)
