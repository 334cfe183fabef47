# The drawing database, drawing files, input and the external reference commands.
file(GLOB QZ_DRAWING_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/drawing_*.cpp)
add_executable(drawing_tests ${QZ_DRAWING_TEST_SOURCES})
target_link_libraries(drawing_tests PRIVATE hosttest GTest::gtest_main)
add_dependencies(drawing_tests cadhost qrntool)
gtest_discover_tests(drawing_tests DISCOVERY_TIMEOUT 60)
