# Test registration shared by every module.
#   pellix_add_unit_test(NAME SOURCES ... LIBS ...)     runs offscreen, label "unit"
#   pellix_add_desktop_test(NAME SOURCES ... LIBS ...)  runs under a private Xvfb + openbox, label "desktop"
#   pellix_add_benchmark(NAME SOURCES ... LIBS ...)     a short smoke run, label "bench"
# Tests and benchmarks link the simulated desktop; the application does not.

set(PELLIX_TEST_DESKTOP "${PROJECT_SOURCE_DIR}/scripts/test-desktop")

function(_pellix_test_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} platform_simulated GTest::gtest GTest::gmock GTest::gtest_main)
endfunction()

function(pellix_add_unit_test name)
  if(NOT PELLIX_BUILD_TESTS)
    return()
  endif()
  _pellix_test_target(${name} ${ARGN})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

function(pellix_add_desktop_test name)
  if(NOT PELLIX_BUILD_TESTS)
    return()
  endif()
  _pellix_test_target(${name} ${ARGN})
  add_test(NAME ${name} COMMAND ${PELLIX_TEST_DESKTOP} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS desktop TIMEOUT 300)
endfunction()

function(pellix_add_benchmark name)
  if(NOT PELLIX_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "DESKTOP" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} platform_simulated benchmark::benchmark)
  if(ARG_DESKTOP)
    add_test(NAME ${name} COMMAND ${PELLIX_TEST_DESKTOP} $<TARGET_FILE:${name}> --benchmark_min_time=0.01)
  else()
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 300)
endfunction()
