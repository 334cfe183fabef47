# The readers of pkpm2qz for columns, slabs, roofs, rooms, railings,
# stairs, curtain walls and axes, and the curve texts they read.
add_executable(pkpm_import_kinds_tests ${CMAKE_CURRENT_LIST_DIR}/pkpm_import_kinds_curve_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pkpm_import_kinds_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pkpm_import_kinds_roundtrip_test.cpp)
target_link_libraries(pkpm_import_kinds_tests PRIVATE hosttest qrntool_parts SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(pkpm_import_kinds_tests PRIVATE QZ_PKPM_SCHEMA="${CMAKE_SOURCE_DIR}/pkpm/QZ2PKPM.sql")
add_dependencies(pkpm_import_kinds_tests cadhost qrntool)
gtest_discover_tests(pkpm_import_kinds_tests DISCOVERY_TIMEOUT 60)
