# Helpers shared by every CMakeLists.txt of the project.

# vrex_add_test(NAME SOURCES src... [LIBS lib...] [XVFB] [NETNS] [LABELS l...])
# A GoogleTest program registered with CTest. XVFB runs it under a private
# X server; NETNS runs it in a network namespace of its own (ports 80 and 8080
# private to the test), for anyone but root in a user namespace of its own too.
function(vrex_add_test name)
  cmake_parse_arguments(T "XVFB;NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set(cmd $<TARGET_FILE:${name}>)
  if(T_XVFB)
    set(cmd ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb ${cmd})
  endif()
  if(T_NETNS)
    set(cmd ${PROJECT_SOURCE_DIR}/tests/support/in-netns ${cmd})
  endif()
  add_test(NAME ${name} COMMAND ${cmd})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "VREX_SOURCE_DIR=${PROJECT_SOURCE_DIR};VREX_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vrex_add_benchmark(NAME SOURCES src... [LIBS lib...]): a Google Benchmark
# program; built, never run by CTest.
function(vrex_add_benchmark name)
  if(NOT VREX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Include every CMakeLists.txt one level below DIR that exists, so each area
# owns its own file.
function(vrex_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
