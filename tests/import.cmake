# The model import: reader, class map, builders, the command and its layout.
file(GLOB QZ_IMPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/import/*.cpp)
add_executable(import_tests ${CMAKE_CURRENT_LIST_DIR}/import_access_test.cpp ${QZ_IMPORT_SOURCES})
target_link_libraries(import_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(import_tests cadhost qrntool)
gtest_discover_tests(import_tests DISCOVERY_TIMEOUT 60)
