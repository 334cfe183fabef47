# The tool module: one shared library with acrxEntryPoint. Every subsystem
# folder lists its own sources in sources.cmake so they can grow apart.
set(QZ_MODULE_SOURCES)
foreach(dir frame common export import tools pdms pkpm)
  include(${CMAKE_SOURCE_DIR}/${dir}/sources.cmake)
endforeach()
add_library(qrntool SHARED ${QZ_MODULE_SOURCES})
target_include_directories(qrntool PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qrntool PRIVATE qzutility qzkernel qzhost qzwin)
set_target_properties(qrntool PROPERTIES CXX_VISIBILITY_PRESET hidden)
