# pkpm2qz through the console host: the sample's round trip through
# qz2pkpm and back, rows of one kind, and the inputs the import refuses.
add_executable(pkpm_import_tests ${CMAKE_CURRENT_LIST_DIR}/pkpm_import_test.cpp)
target_link_libraries(pkpm_import_tests PRIVATE hosttest qrntool_parts SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(pkpm_import_tests PRIVATE QZ_PKPM_SCHEMA="${CMAKE_SOURCE_DIR}/pkpm/QZ2PKPM.sql")
add_dependencies(pkpm_import_tests cadhost qrntool)
gtest_discover_tests(pkpm_import_tests DISCOVERY_TIMEOUT 60)
