# The kernel's building entities, the element writers of the export and the
# drawing walkers, on drawings saved and read through the host.
add_executable(entities_tests ${CMAKE_CURRENT_LIST_DIR}/entities_kernel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entities_export_test.cpp ${CMAKE_CURRENT_LIST_DIR}/entities_walkers_test.cpp)
target_link_libraries(entities_tests PRIVATE hosttest qrntool_parts GTest::gtest_main)
gtest_discover_tests(entities_tests DISCOVERY_TIMEOUT 60)
