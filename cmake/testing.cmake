# GoogleTest for every preset: the system package in 64-bit builds, its sources for -m32.
# Without it (or with BUILD_TESTING off) the programs still build; only the tests are left out.
set(PROJECT_HAVE_GTEST OFF)
if(NOT PROJECT_FUZZ AND BUILD_TESTING)
  if(PROJECT_GTEST_FROM_SOURCE AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(PROJECT_HAVE_GTEST ON)
  elseif(NOT PROJECT_GTEST_FROM_SOURCE)
    find_package(GTest QUIET)
    set(PROJECT_HAVE_GTEST ${GTest_FOUND})
  endif()
  if(PROJECT_HAVE_GTEST)
    include(GoogleTest)
  else()
    message(STATUS "GoogleTest not found: the tests and benchmarks are left out "
                   "(install Debian's libgtest-dev to build them)")
  endif()
endif()

# project_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [WORKING_DIRECTORY dir])
# One GoogleTest executable whose cases are registered one by one with CTest.
function(project_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  target_compile_definitions(${name} PRIVATE
      TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
      PROJECT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
      DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(project_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
