# Laid cables of a selection: grouping, special entities, route rebuilt
# from the electrical tools' marks, and the cable elements.
add_executable(cables_tests ${CMAKE_CURRENT_LIST_DIR}/cables_test.cpp)
target_link_libraries(cables_tests PRIVATE hosttest qrntool_parts LibXml2::LibXml2 GTest::gtest_main)
add_dependencies(cables_tests cadhost qrntool)
gtest_discover_tests(cables_tests DISCOVERY_TIMEOUT 60)
