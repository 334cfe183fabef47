# The dialog layer, the project model, the project picker and the export
# dialog base. qzdlgtest is a module for the console host that opens the
# export dialog base, for the scripted end-to-end cases.
set(QZ_DIALOG_SOURCES ${CMAKE_SOURCE_DIR}/export/export_dialog.cpp ${CMAKE_SOURCE_DIR}/export/project_picker.cpp)
add_library(qzdlgtest MODULE ${CMAKE_CURRENT_LIST_DIR}/dialogs_module.cpp ${QZ_DIALOG_SOURCES}
  ${CMAKE_SOURCE_DIR}/common/resource_scope.cpp)
target_include_directories(qzdlgtest PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qzdlgtest PRIVATE qzutility qzkernel qzhost qzwin)
set_target_properties(qzdlgtest PROPERTIES CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
target_compile_definitions(qzdlgtest PRIVATE QZ_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/resources")

add_executable(dialogs_tests ${CMAKE_CURRENT_LIST_DIR}/dialogs_ui_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs_project_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_export_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs_assemble_test.cpp ${QZ_DIALOG_SOURCES} ${CMAKE_SOURCE_DIR}/common/resource_scope.cpp)
target_link_libraries(dialogs_tests PRIVATE hosttest GTest::gtest_main)
target_compile_definitions(dialogs_tests PRIVATE QZ_DIALOG_MODULE="$<TARGET_FILE:qzdlgtest>"
  QZ_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/resources")
add_dependencies(dialogs_tests cadhost qrntool qzdlgtest)
gtest_discover_tests(dialogs_tests DISCOVERY_TIMEOUT 60)
