# Precompiled headers: which heavy shared headers each kind of target precompiles, decided here.
#   test programs                   GoogleTest, GoogleMock, nlohmann-json and the standard library's
#                                   most used headers (one header shared by every test program
#                                   without Qt)
#   library modules that code JSON  nlohmann-json and the standard library's most used headers (one
#                                   header shared by all of them)
#   Qt Widgets targets              the Qt Widgets headers most of them use (and GoogleTest's for Qt
#                                   test programs); other Qt targets are too small to gain from one
#   the other programs              the benchmarks, the picture programs and the programs' own
#                                   sources (pardle_precompile_programs): the library modules'
#                                   header that suits them (the JSON one without Qt, the Qt Widgets
#                                   one with it)
# Each kind shares one precompiled header among its targets, made once by a holder target. With the
# sources compiled in batches a header of each target's own cost more than it saved: about 20 s to
# make, for some 2 s less per batch, and most Qt test programs are one or two batches.
# A precompiled header only speeds compiling up: each listed header is still included by the files
# that use it, and a precompiled header the compiler cannot use is ignored. They hold headers of the
# system, the standard library, Qt and the libraries the project uses, never the project's own: a
# source compiled alone with one still sees no name that another source of the project gives. (A
# source that forgets to include a header the precompiled one holds still compiles in every build
# that uses it; the libraries the fuzz programs use are compiled without one in the sanitizer pass,
# and scripts/check-includes.sh checks every source without one.)
option(PARDLE_PRECOMPILED_HEADERS "Precompile the heavy shared headers" ON)

set(PARDLE_PCH_STD_HEADERS <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(PARDLE_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> ${PARDLE_PCH_STD_HEADERS})
set(PARDLE_PCH_JSON_HEADERS <nlohmann/json.hpp> ${PARDLE_PCH_STD_HEADERS})
# The Qt headers that the application's, the agent's and the visualizer's sources include most.
set(PARDLE_PCH_QT_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QPointer>
    <QtCore/QLocale> <QtCore/QUrl> <QtCore/QAbstractItemModel> <QtCore/QAbstractTableModel> <QtCore/QCoreApplication>
    <QtCore/QElapsedTimer> <QtCore/QEventLoop> <QtGui/QImage> <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QPalette>
    <QtGui/QPixmap> <QtWidgets/QApplication> <QtWidgets/QDialog> <QtWidgets/QFrame> <QtWidgets/QHBoxLayout>
    <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QMenu> <QtWidgets/QMessageBox> <QtWidgets/QProgressBar>
    <QtWidgets/QPushButton> <QtWidgets/QStackedWidget> <QtWidgets/QStyle> <QtWidgets/QStyledItemDelegate>
    <QtWidgets/QTableView> <QtWidgets/QToolButton> <QtWidgets/QTreeView> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)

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
  _pardle_pch_holder(pardle-pch-widgets Qt6::Widgets nlohmann_json::nlohmann_json)
  target_precompile_headers(pardle-pch-widgets PRIVATE ${PARDLE_PCH_QT_HEADERS} ${PARDLE_PCH_JSON_HEADERS})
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
  # Decided here, with or without one (pardle_precompile_programs leaves it).
  set_target_properties(${target} PROPERTIES PARDLE_PCH_DECIDED ON)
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

# pardle_precompile_programs(<folder>...): the targets of the folders (and of the folders below them)
# that no function above decided on (a library module without JSON or Qt keeps none) and that none
# was refused (the fuzz programs and the libraries they use, fuzz/CMakeLists.txt): the benchmarks, the picture programs and the
# programs' own sources. Test programs made without pardle_tests get a test program's; the others
# the library modules' that suits what they link. Called once all the folders are added.
function(pardle_precompile_programs)
  if(NOT PARDLE_PRECOMPILED_HEADERS)
    return()
  endif()
  set(folders ${ARGN})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target MATCHES "^pardle-pch-")
        continue()
      endif()
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(refused ${target} DISABLE_PRECOMPILE_HEADERS)
      get_target_property(decided ${target} PARDLE_PCH_DECIDED)
      # A target compiled with sanitizers of its own choosing (the tests' program that is never
      # sanitized) cannot use a header precompiled with the build's.
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(reused OR own OR refused OR decided OR options MATCHES "-f(no-)?sanitize")
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links)
        set(links)
      endif()
      pardle_uses_qt(uses_qt ${links})
      if(PARDLE_TESTS AND (GTest::gtest IN_LIST links OR GTest::gtest_main IN_LIST links OR GTest::gmock IN_LIST links))
        pardle_precompile_tests(${target} ${uses_qt})
      elseif(uses_qt STREQUAL "Widgets")
        target_precompile_headers(${target} REUSE_FROM pardle-pch-widgets)
      elseif(NOT uses_qt)
        target_precompile_headers(${target} REUSE_FROM pardle-pch-json)
      endif()
    endforeach()
  endwhile()
endfunction()
