# PDMS export dialog: the floor table and the written macro, end to end.
add_executable(pdmsdlg_tests ${CMAKE_CURRENT_LIST_DIR}/pdmsdlg_test.cpp)
target_link_libraries(pdmsdlg_tests PRIVATE hosttest qzsample GTest::gtest_main)
add_dependencies(pdmsdlg_tests cadhost qrntool)
gtest_discover_tests(pdmsdlg_tests DISCOVERY_TIMEOUT 60)
