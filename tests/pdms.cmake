# PDMS exchange: spec catalogue, macro writer and entity collection.
add_executable(pdms_tests ${CMAKE_CURRENT_LIST_DIR}/pdms_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pdms_stairs_test.cpp)
target_link_libraries(pdms_tests PRIVATE hosttest qrntool_parts GTest::gtest_main)
add_dependencies(pdms_tests cadhost qrntool)
gtest_discover_tests(pdms_tests DISCOVERY_TIMEOUT 60)
target_compile_definitions(pdms_tests PRIVATE QZ_PDMS_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures/pdms")
