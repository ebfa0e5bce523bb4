# Precompiled headers: which heavy shared headers each kind of target precompiles, decided here.
#   test programs                   GoogleTest, GoogleMock and nlohmann-json (one header shared by
#                                   every test program without Qt)
#   library modules that code JSON  nlohmann-json (one header shared by all of them)
#   Qt Widgets targets              the Qt Widgets headers (and GoogleTest's for Qt test programs);
#                                   other Qt targets are too small to gain from one
# Each kind shares one precompiled header among its targets, made once by a holder target. With the
# sources compiled in batches a header of each target's own cost more than it saved: about 20 s to
# make, for some 2 s less per batch, and most Qt test programs are one or two batches.
# A precompiled header only speeds compiling up: each listed header is still included by the files
# that use it, and a precompiled header the compiler cannot use is ignored.
option(PARDLE_PRECOMPILED_HEADERS "Precompile the heavy shared headers" ON)

set(PARDLE_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
set(PARDLE_PCH_JSON_HEADERS <nlohmann/json.hpp>)
set(PARDLE_PCH_QT_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QPainter> <QtGui/QPixmap>
    <QtWidgets/QApplication> <QtWidgets/QWidget>)

# A library target that only carries a shared precompiled header.
function(_pardle_pch_holder name)
  set(source ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Carries the precompiled header ${name}.\n")
  endif()
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

if(PARDLE_PRECOMPILED_HEADERS)
  _pardle_pch_holder(pardle-pch-json nlohmann_json::nlohmann_json)
  target_precompile_headers(pardle-pch-json PRIVATE ${PARDLE_PCH_JSON_HEADERS})
  _pardle_pch_holder(pardle-pch-widgets Qt6::Widgets)
  target_precompile_headers(pardle-pch-widgets PRIVATE ${PARDLE_PCH_QT_HEADERS})
endif()
# The test programs' holders exist only where the tests are built (GoogleTest installed).
if(PARDLE_PRECOMPILED_HEADERS AND PARDLE_TESTS)
  _pardle_pch_holder(pardle-pch-tests GTest::gmock GTest::gtest nlohmann_json::nlohmann_json)
  target_precompile_headers(pardle-pch-tests PRIVATE ${PARDLE_PCH_TEST_HEADERS})
  # Qt's targets are compiled as position-independent code with Qt's definitions, so their test
  # programs and Widgets modules need holders of their own. A header is used only where every
  # definition it was made with holds, so a holder links the least of Qt its users all link (not
  # Qt's test library: it defines each program's own folders).
  _pardle_pch_holder(pardle-pch-qt-tests GTest::gmock GTest::gtest nlohmann_json::nlohmann_json Qt6::Core)
  target_precompile_headers(pardle-pch-qt-tests PRIVATE ${PARDLE_PCH_TEST_HEADERS})
  _pardle_pch_holder(pardle-pch-widgets-tests GTest::gmock GTest::gtest nlohmann_json::nlohmann_json Qt6::Widgets)
  target_precompile_headers(pardle-pch-widgets-tests PRIVATE ${PARDLE_PCH_TEST_HEADERS} ${PARDLE_PCH_QT_HEADERS})
endif()

# Whether a target links Qt ("Qt"), or Qt Widgets ("Widgets"), from its dependency list: sets the
# result to NO, Qt or Widgets. A module of ours in the list counts with what its headers bring
# (its PARDLE_USES_QT, from its PUBLIC dependencies), since Qt's compile flags come along with it.
function(pardle_uses_qt result)
  set(uses NO)
  foreach(dependency IN LISTS ARGN)
    set(brought NO)
    if(dependency MATCHES "^Qt6::")
      set(brought Qt)
      if(dependency STREQUAL "Qt6::Widgets")
        set(brought Widgets)
      endif()
    elseif(TARGET ${dependency})
      get_target_property(brought ${dependency} PARDLE_USES_QT)
      if(NOT brought)
        set(brought NO)
      endif()
    endif()
    if(brought STREQUAL "Widgets")
      set(uses Widgets)
    elseif(brought STREQUAL "Qt" AND uses STREQUAL "NO")
      set(uses Qt)
    endif()
  endforeach()
  set(${result} ${uses} PARENT_SCOPE)
endfunction()

# pardle_precompile_module(<target> <uses Qt: NO, Qt or Widgets> <sources...>): the headers of a
# library module.
function(pardle_precompile_module target uses_qt)
  if(NOT PARDLE_PRECOMPILED_HEADERS)
    return()
  endif()
  if(uses_qt STREQUAL "Widgets")
    target_precompile_headers(${target} REUSE_FROM pardle-pch-widgets)
    return()
  elseif(uses_qt)
    return()
  endif()
  # A module codes JSON when one of its files includes the JSON conventions or nlohmann-json.
  foreach(source IN LISTS ARGN)
    get_filename_component(base ${source} NAME_WE)
    foreach(file ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${CMAKE_CURRENT_SOURCE_DIR}/${base}.h)
      if(EXISTS ${file})
        file(STRINGS ${file} json REGEX "#include [<\"](support/Json\\.h|nlohmann/json)")
        if(json)
          target_precompile_headers(${target} REUSE_FROM pardle-pch-json)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# pardle_precompile_tests(<target> <uses Qt: NO, Qt or Widgets>): the headers of a test program.
function(pardle_precompile_tests target uses_qt)
  if(NOT PARDLE_PRECOMPILED_HEADERS)
    return()
  endif()
  if(uses_qt STREQUAL "Widgets")
    target_precompile_headers(${target} REUSE_FROM pardle-pch-widgets-tests)
  elseif(uses_qt)
    target_precompile_headers(${target} REUSE_FROM pardle-pch-qt-tests)
  else()
    target_precompile_headers(${target} REUSE_FROM pardle-pch-tests)
  endif()
endfunction()
