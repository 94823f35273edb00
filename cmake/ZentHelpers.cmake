# Small helpers shared by the CMakeLists of the tree.

# zent_glob_sources(<var> <dir>...): the .cpp files of the given directories (not
# recursive). Subsystems list their sources by folder so that adding a file needs no edit
# here; CONFIGURE_DEPENDS makes a new file show up at the next build.
function(zent_glob_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# zent_add_gtest(<name> SOURCES ... LIBS ... [WHOLE] [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable registered with CTest. By default every test case becomes a
# CTest test of its own (run as its own process, in parallel with others). WHOLE registers
# the executable as one CTest test instead: for suites whose environment starts shared
# peers (agents on fixed loopback addresses) once for all their cases.
function(zent_add_gtest name)
  cmake_parse_arguments(ARG "WHOLE" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT TARGET zent_test_support)
    message(FATAL_ERROR "zent_test_support must be defined before ${name}")
  endif()
  target_link_libraries(${name} PRIVATE zent_test_support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_WHOLE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
  endif()
endfunction()

# zent_windows_module(<target>): a DLL the console loads by path (a probe plug-in). It
# sits in bin/ beside the other DLLs and programs, as a Windows folder has it.
function(zent_windows_module target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
