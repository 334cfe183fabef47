# The tool module: one object library per subsystem folder, each built from
# every .cpp under its folder (a new file needs no list edit; a new folder is
# one entry of QZ_SUBSYSTEMS). The shared library with acrxEntryPoint links
# them all; the tests and benchmarks link the same objects through the
# archive qrntool_parts, which takes only the objects a program reaches, so
# that a test's own stand-in (a ModuleInstance, an entry point) takes the
# place of the module's.
set(QZ_SUBSYSTEMS frame common modelfile export import tools pdms pkpm)

# What every subsystem is compiled against.
add_library(qrntool_base INTERFACE)
target_include_directories(qrntool_base INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(qrntool_base INTERFACE qzutility qzkernel qzhost qzwin)

set(QZ_SUBSYSTEM_TARGETS)
foreach(subsystem ${QZ_SUBSYSTEMS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${subsystem}/*.cpp)
  add_library(qz_${subsystem} OBJECT ${sources})
  target_link_libraries(qz_${subsystem} PUBLIC qrntool_base)
  set_target_properties(qz_${subsystem} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  list(APPEND QZ_SUBSYSTEM_TARGETS qz_${subsystem})
endforeach()

add_library(qrntool SHARED)
target_link_libraries(qrntool PRIVATE ${QZ_SUBSYSTEM_TARGETS})
qz_resources_beside(qrntool)

add_library(qrntool_parts STATIC)
target_link_libraries(qrntool_parts PUBLIC ${QZ_SUBSYSTEM_TARGETS})
