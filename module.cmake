# The tool module: one shared library with acrxEntryPoint, built from every
# source of the subsystem folders. The compiled sources are also an object
# library, so that benchmarks can run the module's code in process.
file(GLOB_RECURSE QZ_MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/frame/*.cpp ${CMAKE_SOURCE_DIR}/common/*.cpp ${CMAKE_SOURCE_DIR}/modelfile/*.cpp
  ${CMAKE_SOURCE_DIR}/export/*.cpp ${CMAKE_SOURCE_DIR}/import/*.cpp ${CMAKE_SOURCE_DIR}/tools/*.cpp
  ${CMAKE_SOURCE_DIR}/pdms/*.cpp ${CMAKE_SOURCE_DIR}/pkpm/*.cpp)
add_library(qrntool_objects OBJECT ${QZ_MODULE_SOURCES})
target_include_directories(qrntool_objects PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qrntool_objects PUBLIC qzutility qzkernel qzhost qzwin)
set_target_properties(qrntool_objects PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_compile_definitions(qrntool_objects PRIVATE QZ_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/resources")
add_library(qrntool SHARED $<TARGET_OBJECTS:qrntool_objects>)
target_link_libraries(qrntool PRIVATE qzutility qzkernel qzhost qzwin)
