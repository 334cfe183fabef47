# The sample job's outputs byte for byte against tests/golden/sample: the
# project export's model files, the PDMS macro and the PKPM database's rows.
add_executable(golden_tests ${CMAKE_CURRENT_LIST_DIR}/golden_test.cpp)
target_link_libraries(golden_tests PRIVATE hosttest SQLite::SQLite3 GTest::gtest_main)
add_dependencies(golden_tests cadhost qrntool)
gtest_discover_tests(golden_tests DISCOVERY_TIMEOUT 60)
