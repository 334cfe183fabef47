# The model import: reader, class map, builders, the command and its layout.
file(GLOB QZ_IMPORT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/import_*_test.cpp)
add_executable(import_tests ${QZ_IMPORT_TESTS} ${CMAKE_CURRENT_LIST_DIR}/import_fixture.cpp)
target_link_libraries(import_tests PRIVATE hosttest qrntool_parts qzsample GTest::gtest_main)
add_dependencies(import_tests cadhost qrntool)
gtest_discover_tests(import_tests DISCOVERY_TIMEOUT 60)
