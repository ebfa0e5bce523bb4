# Shared helpers for the modules' CMakeLists.txt files.
include(GoogleTest)

# pardle_module(<target> SOURCES ... [DEPS ...])
#   A library target whose headers are included as "<folder>/<Header>.h" from the project root.
function(pardle_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# pardle_tests(<name> SOURCES ... DEPS ... [SANITIZE])
#   A GoogleTest program; SANITIZE also runs it in the sanitizer pass of the test command.
function(pardle_tests name)
  cmake_parse_arguments(ARG "SANITIZE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # One label only: a list would not survive test discovery's property writing.
  set(labels unit)
  if(ARG_SANITIZE)
    set(labels sanitize)
    set_property(GLOBAL APPEND PROPERTY PARDLE_SANITIZE_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PARDLE_TEST_RUN=1" LABELS "${labels}")
endfunction()

# pardle_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program (not a test).
function(pardle_bench name)
  if(NOT PARDLE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY PARDLE_BENCHMARKS ${name})
endfunction()
