# The hand-offs of the export end to end: the walkthrough viewer (result
# dialog, command-line start, TFloor), Revit, and the Navisworks commands.
# qzviewertest is a module for the console host that registers a running
# viewer program.
add_library(qzviewertest MODULE ${CMAKE_CURRENT_LIST_DIR}/handoffs_module.cpp)
target_link_libraries(qzviewertest PRIVATE qzhost qzwin)
set_target_properties(qzviewertest PROPERTIES CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)

add_executable(handoffs_tests ${CMAKE_CURRENT_LIST_DIR}/handoffs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/handoffs_win_test.cpp)
target_link_libraries(handoffs_tests PRIVATE hosttest qzsample LibXml2::LibXml2 GTest::gtest_main)
target_compile_definitions(handoffs_tests PRIVATE QZ_VIEWER_MODULE="$<TARGET_FILE:qzviewertest>")
add_dependencies(handoffs_tests cadhost qrntool qzviewertest)
gtest_discover_tests(handoffs_tests DISCOVERY_TIMEOUT 60)
