# Shared helpers for the modules' CMakeLists.txt files.
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# The library modules' own code, Qt's included, is also held to -Wconversion -Wshadow, and so are the
# programs that call pardle_strict_warnings (tests and benchmarks are not). A folder whose code is
# not clean yet sets PARDLE_STRICT_WARNINGS to OFF in its CMakeLists.txt (its subfolders inherit
# it). The code moc and rcc generate for a Qt module compiles clean with them, so it is held too.
set(PARDLE_STRICT_WARNINGS ON)
set(PARDLE_STRICT_WARNING_FLAGS -Wconversion -Wshadow)
# clang's -Wconversion also warns of sign changes, which g++'s does not in C++: the clang build
# (fuzz) holds the code to what the plain build checks. ("SHELL:" keeps CMake from dropping it as a
# repeat of the fuzz build's own option, which -Wconversion would then override.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND PARDLE_STRICT_WARNING_FLAGS "SHELL:-Wno-sign-conversion")
endif()

# pardle_module(<target> SOURCES ... [PUBLIC ...] [PRIVATE ...])
#   A library target whose headers are included as "<folder>/<Header>.h" from the project root.
#   PUBLIC: what its headers use (their users get it too); PRIVATE: what only its sources use.
function(pardle_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE;DEPS" ${ARGN})
  if(ARG_DEPS)
    message(WARNING "pardle_module(${target}): DEPS is read as PUBLIC; name what its headers use as "
                    "PUBLIC and what only its sources use as PRIVATE")
    list(APPEND ARG_PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pardle_module(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  pardle_uses_qt(uses_qt ${ARG_PUBLIC} ${ARG_PRIVATE})
  pardle_uses_qt(exports_qt ${ARG_PUBLIC})
  set_target_properties(${target} PROPERTIES PARDLE_USES_QT ${exports_qt})
  if(uses_qt)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  pardle_strict_warnings(${target})
  pardle_precompile_module(${target} ${uses_qt} ${ARG_SOURCES})
endfunction()

# pardle_strict_warnings(<target>...): holds the targets' own code to PARDLE_STRICT_WARNING_FLAGS,
# unless the folder turned PARDLE_STRICT_WARNINGS off.
function(pardle_strict_warnings)
  if(PARDLE_STRICT_WARNINGS)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE ${PARDLE_STRICT_WARNING_FLAGS})
    endforeach()
  endif()
endfunction()

# pardle_subdirectories(<folder>...)
#   Adds each listed folder (it must exist: a missing one stops the configuration), and stops the
#   configuration when a folder beside them has a CMakeLists.txt but is not listed, so nothing is
#   left out of the build unnoticed.
function(pardle_subdirectories)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt is missing; "
                          "the folder is listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    add_subdirectory(${folder})
  endforeach()
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file IN LISTS present)
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT folder IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} has a CMakeLists.txt but is not listed in "
                          "${CMAKE_CURRENT_LIST_FILE}: add it to the list there")
    endif()
  endforeach()
endfunction()

# pardle_tests(<name> SOURCES ... DEPS ... [SANITIZE] [THREADS])
#   A GoogleTest program; SANITIZE also runs it in the sanitizer pass of the test command, THREADS
#   in its ThreadSanitizer pass (scripts/tsan.sh; in that build its tests are labelled "tsan").
function(pardle_tests name)
  cmake_parse_arguments(ARG "SANITIZE;THREADS" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  pardle_uses_qt(uses_qt ${ARG_DEPS})
  pardle_precompile_tests(${name} ${uses_qt})
  # One label only: a list would not survive test discovery's property writing.
  set(labels unit)
  if(ARG_SANITIZE)
    set(labels sanitize)
    set_property(GLOBAL APPEND PROPERTY PARDLE_SANITIZE_TESTS ${name})
  endif()
  if(ARG_THREADS)
    set_property(GLOBAL APPEND PROPERTY PARDLE_TSAN_TESTS ${name})
    if(PARDLE_TSAN)
      set(labels tsan)
    endif()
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
