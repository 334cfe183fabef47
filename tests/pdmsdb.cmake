# The model database import pdms2qz through the console host.
add_executable(pdmsdb_tests ${CMAKE_CURRENT_LIST_DIR}/pdmsdb_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pdmsdb_stairs_test.cpp)
target_link_libraries(pdmsdb_tests PRIVATE hosttest qrntool_parts SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(pdmsdb_tests PRIVATE QZ_PDMSDB_SCHEMA="${CMAKE_CURRENT_LIST_DIR}/fixtures/pdmsdb/model_db.sql")
add_dependencies(pdmsdb_tests cadhost qrntool)
gtest_discover_tests(pdmsdb_tests DISCOVERY_TIMEOUT 60)
target_compile_definitions(pdmsdb_tests PRIVATE QZ_PDMSDB_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/pdmsdb/model.db"
  QZ_MAKE_MODEL_DB="$<TARGET_FILE:make_model_db>")
add_dependencies(pdmsdb_tests make_model_db)
