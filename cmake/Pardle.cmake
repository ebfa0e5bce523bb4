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
  # In a batch clang also takes a name of another source's anonymous namespace as shadowed by a
  # local of this one, which only the batch makes so; and clang's -Wshadow also takes a lambda's
  # parameter as shadowing a field of the class around it, which g++'s does not. Its batched builds
  # and the sanitizer pass leave -Wshadow to the g++ build and to the fuzz step's own clang build.
  if(PARDLE_UNITY_BUILD OR PARDLE_SANITIZE)
    list(APPEND PARDLE_STRICT_WARNING_FLAGS "SHELL:-Wno-shadow")
  endif()
endif()

# Each library target exports its own headers only, so a source includes a header of another module
# only when its target links that module (PUBLIC when its headers use it, PRIVATE otherwise), and the
# build holds the dependency graph the architecture page draws. A header is still included by its
# project-relative path, "<folder>/<Header>.h": the target's export folder,
# <build>/include/<target>/, holds a symbolic link to each of its headers at that path, made when
# the project is configured, and is the target's one include path. A target's headers are those of
# the folders of its sources, not of the folders below them (platform's are platform/*.h, not
# platform/files/*.h, which are platform-files'). Where two targets share a folder (visualizer/),
# each takes the headers named after its sources and the first the folder's CMakeLists.txt creates
# (visualizer-core, which the other links) takes the rest, the headers without a source. The
# folders are globbed at each build, so a new header configures the project again.
# The test kits (the headers of the tests/, testing/ and bench/ folders, and fuzz/'s) are in one
# export folder of their own, <build>/include/test-kits/, that only the test, benchmark and fuzz
# programs include (pardle_test_kits); a testing/ folder with sources of a library target
# (app-evidence/testing, the target app-evidence-testing) is that target's.
# The compiler names a header by the path it opened: a warning in a header names the link
# (include/<target>/<folder>/<Header>.h in the build folder, with the project-relative path at its
# end). Debug information and __FILE__ name the real file, as before: each export folder maps back
# to the project root (-ffile-prefix-map), by its absolute path, and by the path relative to the
# build folder that the compiler cache passes where the build folder is inside the checkout. (The
# cache does not hash the maps, so clones of the project still share what they compile.)
set(PARDLE_EXPORT_ROOT ${PROJECT_BINARY_DIR}/include)
file(RELATIVE_PATH PARDLE_BUILD_TO_SOURCE ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" PARDLE_BUILD_TO_SOURCE "${PARDLE_BUILD_TO_SOURCE}")
if(PARDLE_BUILD_TO_SOURCE STREQUAL "")
  set(PARDLE_BUILD_TO_SOURCE .)
endif()

# _pardle_map_export_folder(<target> <folder> <PUBLIC|PRIVATE>): names its headers by their real path.
function(_pardle_map_export_folder target folder scope)
  file(RELATIVE_PATH relative ${PROJECT_BINARY_DIR} ${folder})
  target_compile_options(${target} ${scope} -ffile-prefix-map=${folder}/=${PROJECT_SOURCE_DIR}/
                         -ffile-prefix-map=${relative}/=${PARDLE_BUILD_TO_SOURCE}/)
endfunction()

function(_pardle_link_header header root)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
  get_filename_component(folder ${root}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
endfunction()

# _pardle_export_headers(<target> <sources...>): the export folder of a library target.
function(_pardle_export_headers target)
  set(root ${PARDLE_EXPORT_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(folders)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(folder ${path} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    get_property(owner GLOBAL PROPERTY PARDLE_HEADER_FOLDER_${key})
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    if(NOT owner)
      # The folder's first target: all its headers.
      set_property(GLOBAL PROPERTY PARDLE_HEADER_FOLDER_${key} ${target})
      set_property(GLOBAL APPEND PROPERTY PARDLE_HEADER_FOLDERS ${folder})
      foreach(header IN LISTS headers)
        _pardle_link_header(${header} ${root})
      endforeach()
    else()
      # A later target in the folder takes over the headers named after its sources.
      foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_filename_component(source_folder ${path} DIRECTORY)
        get_filename_component(base ${path} NAME_WE)
        if(source_folder STREQUAL folder AND EXISTS ${folder}/${base}.h)
          file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder}/${base}.h)
          file(REMOVE ${PARDLE_EXPORT_ROOT}/${owner}/${relative})
          _pardle_link_header(${folder}/${base}.h ${root})
        endif()
      endforeach()
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  _pardle_map_export_folder(${target} ${root} PUBLIC)
endfunction()

# pardle_test_kits(<target>...): a test, benchmark or fuzz program includes the test kits.
function(pardle_test_kits)
  foreach(target IN LISTS ARGN)
    target_include_directories(${target} PRIVATE ${PARDLE_EXPORT_ROOT}/test-kits)
    _pardle_map_export_folder(${target} ${PARDLE_EXPORT_ROOT}/test-kits PRIVATE)
  endforeach()
endfunction()

# pardle_export_test_kits(<module folder>...): the test kits' export folder, made once all the
# library targets are (a testing/ folder a library target exports is not a kit).
function(pardle_export_test_kits)
  set(root ${PARDLE_EXPORT_ROOT}/test-kits)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  get_property(exported GLOBAL PROPERTY PARDLE_HEADER_FOLDERS)
  foreach(module IN LISTS ARGN)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${module}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
      get_filename_component(folder ${header} DIRECTORY)
      if((relative MATCHES "(^|/)(tests|testing|bench)/" OR relative MATCHES "^fuzz/")
         AND NOT folder IN_LIST exported)
        _pardle_link_header(${header} ${root})
      endif()
    endforeach()
  endforeach()
endfunction()

# pardle_module(<target> SOURCES ... [PUBLIC ...] [PRIVATE ...])
#   A library target whose headers are included as "<folder>/<Header>.h" (see above).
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
  if(PARDLE_SHARED_LIBRARIES)
    add_library(${target} SHARED ${ARG_SOURCES})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  if(PARDLE_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  _pardle_export_headers(${target} ${ARG_SOURCES})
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

# pardle_app_folder(<target> SOURCES ... [PUBLIC_HEADERS ...] [PUBLIC ...] [PRIVATE ...])
#   A folder of the application (app/core, a feature's folder, app/shell): a library module as above.
#   PUBLIC_HEADERS names the headers of the folder that the other folders of the application may
#   include (the headers of app/core all are); the others are the folder's own, and
#   scripts/check-architecture.sh fails on a folder that includes another's own header.
function(pardle_app_folder target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pardle_app_folder(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  foreach(header IN LISTS ARG_PUBLIC_HEADERS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "pardle_app_folder(${target}): the public header ${header} is not in the folder")
    endif()
  endforeach()
  pardle_module(${target} SOURCES ${ARG_SOURCES} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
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
#   Without PARDLE_TESTS the folders "tests" and "bench" are left out.
function(pardle_subdirectories)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt is missing; "
                          "the folder is listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    if(NOT PARDLE_TESTS AND folder MATCHES "^(tests|bench)$")
      continue()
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

# pardle_tests(<name> SOURCES ... DEPS ... [SANITIZE] [THREADS] [ALONE] [TIMEOUT <seconds>])
#   A GoogleTest program; SANITIZE also runs it in the sanitizer pass of the test command, THREADS
#   in its ThreadSanitizer pass (scripts/tsan.sh; in that build its tests are labelled "tsan").
#   TIMEOUT: the time-out of each of its tests, where the test command's is too short for them.
#   ALONE: CTest runs its tests with no other test beside them (for tests that measure how long the
#   main thread waits, which fifteen sanitized programs starting beside them stretch).
function(pardle_tests name)
  if(NOT PARDLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SANITIZE;THREADS;ALONE" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  pardle_uses_qt(uses_qt ${ARG_DEPS})
  # A source of a testing/ folder that test programs list among their own (the application's test
  # environment and views harness, which a dozen programs list) is compiled once, for all of them:
  # an object library made with the first program that lists it, and linked by each.
  set(sources)
  set(kits)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(path MATCHES "/testing/[^/]+\\.cpp$")
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      string(MAKE_C_IDENTIFIER "${relative}" kit)
      set(kit pardle-kit-${kit})
      if(NOT TARGET ${kit})
        add_library(${kit} OBJECT ${path})
        target_link_libraries(${kit} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest)
        pardle_test_kits(${kit})
        pardle_precompile_tests(${kit} ${uses_qt})
      endif()
      list(APPEND kits ${kit})
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${kits} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  pardle_test_kits(${name})
  pardle_precompile_tests(${name} ${uses_qt})
  # One label only: a list would not survive test discovery's property writing.
  set(labels unit)
  if(ARG_SANITIZE)
    set(labels sanitize)
    set_property(GLOBAL APPEND PROPERTY PARDLE_SANITIZE_TESTS ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY PARDLE_UNIT_TESTS ${name})
  endif()
  if(ARG_THREADS)
    set_property(GLOBAL APPEND PROPERTY PARDLE_TSAN_TESTS ${name})
    if(PARDLE_TSAN)
      set(labels tsan)
    endif()
  endif()
  set(alone)
  if(ARG_ALONE)
    set(alone RUN_SERIAL TRUE)
  endif()
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(PARDLE_TESTS_BY_PROGRAM)
    # One test for the whole program, so one process start for all its tests; its time-out covers
    # all of them on a loaded machine (the slowest program takes about 90 s under the sanitizers).
    set(program_timeout 1500)
    if(ARG_TIMEOUT AND ARG_TIMEOUT GREATER program_timeout)
      set(program_timeout ${ARG_TIMEOUT})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "PARDLE_TEST_RUN=1" LABELS "${labels}"
                         TIMEOUT ${program_timeout} ${alone})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "PARDLE_TEST_RUN=1" LABELS "${labels}" ${timeout} ${alone})
  endif()
endfunction()

# pardle_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program (not a test).
function(pardle_bench name)
  if(NOT PARDLE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  pardle_test_kits(${name})
  set_property(GLOBAL APPEND PROPERTY PARDLE_BENCHMARKS ${name})
endfunction()
