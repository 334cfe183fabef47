# Replacing files: the safe-write layer under failed and killed writes, and
# the host's and the module's writers (drawings, model files, PKPM
# databases) killed or failing in the middle of a write.
add_executable(safewrite_tests ${CMAKE_CURRENT_LIST_DIR}/safewrite_test.cpp)
target_link_libraries(safewrite_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(safewrite_tests cadhost qrntool)
gtest_discover_tests(safewrite_tests DISCOVERY_TIMEOUT 60)
