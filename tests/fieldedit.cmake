# The entity field editor end to end through the console host, on a
# drawing made by the kernel.
add_executable(fieldedit_tests ${CMAKE_CURRENT_LIST_DIR}/fieldedit_test.cpp)
target_link_libraries(fieldedit_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(fieldedit_tests cadhost qrntool)
gtest_discover_tests(fieldedit_tests DISCOVERY_TIMEOUT 60)
