# Test code runs little: unoptimised it compiles in a third of the time, while the libraries it
# tests keep the build's optimisation and sanitizers. Under the sanitizers test code keeps
# AddressSanitizer (its stack buffers get guard zones, so a library writing past a buffer a test
# hands it is caught) and leaves out UndefinedBehaviorSanitizer, which checks the arithmetic of
# the libraries, not of the tests, and costs a fifth of their compile time. One precompiled
# header, owned by kavri_test_support, holds GoogleTest, GoogleMock and the JSON library for
# every test program.
function(kavri_test_compile_options target)
  target_compile_options(${target} PRIVATE -O0)
  if(KAVRI_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  if(target STREQUAL "kavri_test_support")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <nlohmann/json.hpp>)
  else()
    target_precompile_headers(${target} REUSE_FROM kavri_test_support)
  endif()
endfunction()

# kavri_add_test(NAME SOURCES... LIBS ...): one GoogleTest executable, one CTest entry; a failure
# shows GoogleTest's report, which names each failing case.
function(kavri_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KAVRI_TESTDATA_DIR="${KAVRI_TESTDATA_DIR}"
    KAVRI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  kavri_test_compile_options(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# kavri_add_fuzzer(NAME SOURCES... LIBS ... SEEDS dir...): a libFuzzer target under clang with
# KAVRI_FUZZ, otherwise a replay program that feeds every seed file through the same entry; the
# replay runs as a test so that every build checks the seeds.
function(kavri_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(KAVRI_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(KAVRI_TESTS)
      add_test(NAME ${name}_replay COMMAND ${name} ${ARG_SEEDS})
    endif()
  endif()
endfunction()
