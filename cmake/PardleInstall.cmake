# What `cmake --install` puts where: the application's bundle folder as it is built
# (<libdir>/pardle/Pardle.app, with Pardle and PardleHelper in Contents/MacOS, PardleAgent in
# Contents/Library/LoginItems, the rules catalog and the icon in Contents/Resources), then the
# desktop's part: the desktop entry, whose Exec is the installed Pardle, the icon in the hicolor
# theme and the AppStream metainfo. The entry is made at install time from the same template as the
# build's (app/bundle/desktop.in), so that `--prefix` given to `cmake --install` holds for it too.
# scripts/install.sh installs for the current user under ~/.local with these rules.

# PARDLE_INSTALL_BUNDLE (app/CMakeLists.txt) is the bundle folder's place under the prefix.
include(GNUInstallDirs)
set(_bundle "${PARDLE_INSTALL_BUNDLE}")
set(_built "${PROJECT_BINARY_DIR}/Pardle.app")
set(_agent "${_bundle}/Contents/Library/LoginItems/PardleAgent.app")
set(_id "${PARDLE_APP_IDENTIFIER}")

install(FILES "${_built}/Contents/Info.plist" DESTINATION "${_bundle}/Contents")
install(TARGETS Pardle helper RUNTIME DESTINATION "${_bundle}/Contents/MacOS")
install(FILES "${_built}/Contents/Library/LoginItems/PardleAgent.app/Contents/Info.plist"
        DESTINATION "${_agent}/Contents")
install(TARGETS agent RUNTIME DESTINATION "${_agent}/Contents/MacOS")
install(DIRECTORY "${_built}/Contents/Resources/Rules_RulesCatalog.bundle" DESTINATION "${_bundle}/Contents/Resources")
install(FILES "${_built}/Contents/Resources/${_id}.svg" DESTINATION "${_bundle}/Contents/Resources")

install(FILES "${_built}/Contents/Resources/${_id}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${_built}/Contents/Resources/${_id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The program on the PATH (the metainfo provides the binary "Pardle"): a link into the bundle, which
# the program follows back to its resources.
file(RELATIVE_PATH _launcher "/${CMAKE_INSTALL_BINDIR}" "/${_bundle}/Contents/MacOS/Pardle")
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  message(STATUS \"Installing: \${_bin}/Pardle\")
  file(CREATE_LINK \"${_launcher}\" \"\${_bin}/Pardle\" SYMBOLIC)
")
install(CODE "
  set(PARDLE_APP_IDENTIFIER \"${_id}\")
  set(PARDLE_APP_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${_bundle}/Contents/MacOS/Pardle\")
  set(_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${_id}.desktop\")
  message(STATUS \"Installing: \${_entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/app/bundle/desktop.in\" \"\${_entry}\" @ONLY)
")
