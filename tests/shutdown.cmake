# The end of a session: the drawing goes before the code of its classes.
# qzshutdowntest is a module whose own entity class stays in the drawing.
add_library(qzshutdowntest MODULE ${CMAKE_CURRENT_LIST_DIR}/shutdown_module.cpp)
target_link_libraries(qzshutdowntest PRIVATE qzhost qzwin)
set_target_properties(qzshutdowntest PROPERTIES CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)

add_executable(shutdown_tests ${CMAKE_CURRENT_LIST_DIR}/shutdown_test.cpp)
target_link_libraries(shutdown_tests PRIVATE hosttest GTest::gtest_main)
target_compile_definitions(shutdown_tests PRIVATE QZ_SHUTDOWN_MODULE="$<TARGET_FILE:qzshutdowntest>")
add_dependencies(shutdown_tests cadhost qrntool qzshutdowntest)
gtest_discover_tests(shutdown_tests DISCOVERY_TIMEOUT 60)
