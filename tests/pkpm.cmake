# The PKPM export: records, keys, record sets and the database writer,
# storeys and standard storeys from project files, and qz2pkpm end to end
# through the console host on the sample project.
add_executable(pkpm_tests ${CMAKE_CURRENT_LIST_DIR}/pkpm_records_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pkpm_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pkpm_elements_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pkpm_slabs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pkpm_columns_test.cpp)
target_link_libraries(pkpm_tests PRIVATE hosttest qrntool_parts SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(pkpm_tests PRIVATE QZ_PKPM_SCHEMA="${CMAKE_SOURCE_DIR}/pkpm/QZ2PKPM.sql")
add_dependencies(pkpm_tests cadhost qrntool)
gtest_discover_tests(pkpm_tests DISCOVERY_TIMEOUT 60)
