# Precompiled headers: which heavy shared headers each kind of target precompiles, decided here.
# Every kind holds the standard library's common headers and nlohmann-json, and:
#   library modules                 nothing more (one header shared by all of them without Qt)
#   Qt library modules              the Qt Core headers
#   Qt Widgets library modules      the Qt Widgets headers
#   test programs                   GoogleTest and GoogleMock (and the Qt headers of their kind)
# Each kind shares one precompiled header among its targets, made once by a holder target. A source
# compiled alone (the sanitizer pass compiles each source alone) spent about half its front end's
# time on these headers; in a batch they are parsed once for the batch. A header of each target's
# own cost more than it saved: about 20 s to make, for some 2 s less per batch.
# A precompiled header only speeds compiling up: each listed header is still included by the files
# that use it, and a precompiled header the compiler cannot use is ignored.
option(PARDLE_PRECOMPILED_HEADERS "Precompile the heavy shared headers" ON)

set(PARDLE_PCH_BASE_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib>
    <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector> <nlohmann/json.hpp>)
set(PARDLE_PCH_TEST_HEADERS ${PARDLE_PCH_BASE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
set(PARDLE_PCH_QT_CORE_HEADERS <QtCore/QByteArray> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList>
    <QtCore/QTimer> <QtCore/QVariant>)
set(PARDLE_PCH_QT_HEADERS ${PARDLE_PCH_QT_CORE_HEADERS} <QtGui/QPainter> <QtGui/QPixmap> <QtWidgets/QApplication>
    <QtWidgets/QWidget>)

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
  _pardle_pch_holder(pardle-pch-base nlohmann_json::nlohmann_json)
  target_precompile_headers(pardle-pch-base PRIVATE ${PARDLE_PCH_BASE_HEADERS})
  # Qt's targets are compiled as position-independent code with Qt's definitions, so they need
  # holders of their own. A header is used only where every definition it was made with holds, so a
  # holder links the least of Qt its users all link (not Qt's test library: it defines each
  # program's own folders).
  _pardle_pch_holder(pardle-pch-qt nlohmann_json::nlohmann_json Qt6::Core)
  target_precompile_headers(pardle-pch-qt PRIVATE ${PARDLE_PCH_BASE_HEADERS} ${PARDLE_PCH_QT_CORE_HEADERS})
  _pardle_pch_holder(pardle-pch-widgets nlohmann_json::nlohmann_json Qt6::Widgets)
  target_precompile_headers(pardle-pch-widgets PRIVATE ${PARDLE_PCH_BASE_HEADERS} ${PARDLE_PCH_QT_HEADERS})
endif()
if(PARDLE_PRECOMPILED_HEADERS AND PARDLE_TESTS)
  _pardle_pch_holder(pardle-pch-tests GTest::gmock GTest::gtest nlohmann_json::nlohmann_json)
  target_precompile_headers(pardle-pch-tests PRIVATE ${PARDLE_PCH_TEST_HEADERS})
  _pardle_pch_holder(pardle-pch-qt-tests GTest::gmock GTest::gtest nlohmann_json::nlohmann_json Qt6::Core)
  target_precompile_headers(pardle-pch-qt-tests PRIVATE ${PARDLE_PCH_TEST_HEADERS} ${PARDLE_PCH_QT_CORE_HEADERS})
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
  elseif(uses_qt)
    target_precompile_headers(${target} REUSE_FROM pardle-pch-qt)
  else()
    target_precompile_headers(${target} REUSE_FROM pardle-pch-base)
  endif()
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
