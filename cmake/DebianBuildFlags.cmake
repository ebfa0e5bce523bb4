# The hardening flags Debian builds its packages with, as dpkg-buildflags gives them on this machine
# (on Debian 12: -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2 and
# -Wl,-z,relro; position-independent programs are the compiler's default). They are the flags that
# dpkg-buildflags adds with its hardening features on and not with them off, so its other flags (-g,
# -O2, the reproducible builds' path map) stay the build type's and the project's own. Every
# optimised build gets them: the package, the README's build and the test command's plain pass build
# the same code. A build without optimisation (the sanitizer passes) has none: the fortified calls
# need the optimiser, and the sanitizers check those calls themselves.
option(PARDLE_DEBIAN_HARDENING "Build optimised code with Debian's hardening flags (dpkg-buildflags)" ON)

set(PARDLE_HARDENING_COMPILE_FLAGS)
set(PARDLE_HARDENING_LINK_FLAGS)
find_program(PARDLE_DPKG_BUILDFLAGS dpkg-buildflags)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _build_type)
if(PARDLE_DEBIAN_HARDENING AND PARDLE_DPKG_BUILDFLAGS AND _build_type MATCHES "^(RELWITHDEBINFO|RELEASE|MINSIZEREL|CHECK)$")
  # _pardle_buildflags(<out> <variable> <hardening options>): the words dpkg-buildflags gives.
  function(_pardle_buildflags out variable hardening)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${hardening}" DEB_BUILD_OPTIONS=
                            DEB_CFLAGS_APPEND= DEB_CPPFLAGS_APPEND= DEB_LDFLAGS_APPEND= DEB_CXXFLAGS_APPEND=
                            ${PARDLE_DPKG_BUILDFLAGS} --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  foreach(variable CXXFLAGS CPPFLAGS LDFLAGS)
    _pardle_buildflags(with ${variable} "")
    _pardle_buildflags(without ${variable} "hardening=-all")
    foreach(flag IN LISTS with)
      if(NOT flag IN_LIST without)
        if(variable STREQUAL "LDFLAGS")
          list(APPEND PARDLE_HARDENING_LINK_FLAGS ${flag})
        else()
          list(APPEND PARDLE_HARDENING_COMPILE_FLAGS ${flag})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES PARDLE_HARDENING_COMPILE_FLAGS)
  add_compile_options(${PARDLE_HARDENING_COMPILE_FLAGS})
  # With _FORTIFY_SOURCE the C library marks write(), read() and the like warn_unused_result, which
  # g++ reports even where a cast to void says the result is not wanted: with the warnings as
  # errors these stay warnings in g++'s builds (clang's passes, without the flags, still fail on an
  # unused [[nodiscard]] result).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND "-D_FORTIFY_SOURCE=2" IN_LIST PARDLE_HARDENING_COMPILE_FLAGS)
    add_compile_options(-Wno-error=unused-result)
  endif()
  add_link_options(${PARDLE_HARDENING_LINK_FLAGS})
  message(STATUS "Debian's hardening flags: ${PARDLE_HARDENING_COMPILE_FLAGS} ${PARDLE_HARDENING_LINK_FLAGS}")
endif()
