# The tool module: one shared library with acrxEntryPoint, built from every
# source of the subsystem folders.
file(GLOB_RECURSE QZ_MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/frame/*.cpp ${CMAKE_SOURCE_DIR}/common/*.cpp ${CMAKE_SOURCE_DIR}/export/*.cpp
  ${CMAKE_SOURCE_DIR}/import/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.cpp ${CMAKE_SOURCE_DIR}/pdms/*.cpp
  ${CMAKE_SOURCE_DIR}/pkpm/*.cpp)
add_library(qrntool SHARED ${QZ_MODULE_SOURCES})
target_include_directories(qrntool PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qrntool PRIVATE qzutility qzkernel qzhost qzwin)
set_target_properties(qrntool PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_compile_definitions(qrntool PRIVATE QZ_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/resources")
