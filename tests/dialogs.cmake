# The dialog layer, the project model, the project picker and the export
# dialog base. qzdlgtest is a module for the console host that opens the
# export dialog base, for the scripted end-to-end cases; it and the test
# program stand in for the module with their own ModuleInstance, so each
# finds the module's dialog templates beside it.
add_library(qzdlgtest MODULE ${CMAKE_CURRENT_LIST_DIR}/dialogs_module.cpp)
target_link_libraries(qzdlgtest PRIVATE qrntool_parts)
set_target_properties(qzdlgtest PROPERTIES CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
qz_resources_beside(qzdlgtest)

add_executable(dialogs_tests ${CMAKE_CURRENT_LIST_DIR}/dialogs_ui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs_project_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_export_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs_assemble_test.cpp)
target_link_libraries(dialogs_tests PRIVATE hosttest qrntool_parts GTest::gtest_main)
target_compile_definitions(dialogs_tests PRIVATE QZ_DIALOG_MODULE="$<TARGET_FILE:qzdlgtest>"
  QZ_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/resources")
qz_resources_beside(dialogs_tests)
add_dependencies(dialogs_tests cadhost qrntool qzdlgtest)
gtest_discover_tests(dialogs_tests DISCOVERY_TIMEOUT 60)
