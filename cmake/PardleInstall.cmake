# What `cmake --install` puts where, and how `cpack -G DEB` packs it.
#
# The application's bundle folder as it is built (<libdir>/pardle/Pardle.app, with Pardle and
# PardleHelper in Contents/MacOS, PardleAgent in Contents/Library/LoginItems, the rules catalog and
# the icon in Contents/Resources), the programs on the PATH (links to Pardle and PardleAgent in the
# bundle, and pardle-scan itself), then the desktop's part: the application's desktop entry and its
# D-Bus activation file, the agent's entry (hidden from menus) and its autostart entry (off until a
# user turns the panel item on), the icon in the hicolor theme (SVG and PNG pictures), the AppStream
# metainfo, the manual pages, the licence and copyright, the package's lintian overrides; and the
# system's part: the helper's systemd socket and service in the folder `pkg-config systemd` names
# and its polkit action.
# Files that name an installed path (the entries' Exec, the units' ExecStart) are made at install
# time from their templates, so that `--prefix` given to `cmake --install` holds for them too.
#
# Components: "app" is everything a user's own install needs (scripts/install.sh installs it under
# ~/.local); "system" is the helper's units, which only root can install and which only a system
# install (prefix /usr or /usr/local, owned by root) can use. A plain `cmake --install` and the
# package install both.

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME app)

# PARDLE_INSTALL_BUNDLE (app/CMakeLists.txt) is the bundle folder's place under the prefix.
set(_bundle "${PARDLE_INSTALL_BUNDLE}")
set(_built "${PROJECT_BINARY_DIR}/Pardle.app")
set(_agent "${_bundle}/Contents/Library/LoginItems/PardleAgent.app")
set(_id "${PARDLE_APP_IDENTIFIER}")
set(_helper_id "${_id}.helper")

# The identity the installed programs carry: a manifest beside Pardle and PardleHelper naming the
# program and the team that built it, made here at build time and installed with the programs (root's
# in a package), so that the helper trusts the application and the application its helper. The
# build's own programs carry none and behave as unsigned. Empty: installed without one.
set(PARDLE_TEAM_IDENTIFIER "PARDLE0001" CACHE STRING
    "The team identifier of the installed programs' identity manifests (10 of A-Z and 0-9; empty for none)")
set(_identities "${PROJECT_BINARY_DIR}/identity")
if(NOT PARDLE_TEAM_IDENTIFIER STREQUAL "")
  if(NOT PARDLE_TEAM_IDENTIFIER MATCHES "^[A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9]$")
    message(FATAL_ERROR "PARDLE_TEAM_IDENTIFIER must be 10 of A-Z and 0-9, not '${PARDLE_TEAM_IDENTIFIER}'")
  endif()
  file(WRITE "${_identities}/Pardle.identity"
       "{\"identifier\": \"${_id}\", \"teamIdentifier\": \"${PARDLE_TEAM_IDENTIFIER}\"}\n")
  file(WRITE "${_identities}/PardleHelper.identity"
       "{\"identifier\": \"${_helper_id}\", \"teamIdentifier\": \"${PARDLE_TEAM_IDENTIFIER}\"}\n")
endif()

# The manual pages, dated and versioned, compressed as Debian installs them.
set(_manuals "${PROJECT_BINARY_DIR}/man")
set(_manual_pages)
foreach(page pardle-scan.1 Pardle.1 PardleAgent.1)
  configure_file("${PROJECT_SOURCE_DIR}/docs/man/${page}.in" "${_manuals}/${page}" @ONLY)
  add_custom_command(OUTPUT "${_manuals}/${page}.gz"
    COMMAND gzip -9 -n -c "${_manuals}/${page}" > "${_manuals}/${page}.gz"
    DEPENDS "${_manuals}/${page}" VERBATIM)
  list(APPEND _manual_pages "${_manuals}/${page}.gz")
endforeach()
# The package's change log, compressed as Debian installs it.
configure_file("${PROJECT_SOURCE_DIR}/debian/changelog.in" "${_manuals}/changelog" @ONLY)
add_custom_command(OUTPUT "${_manuals}/changelog.gz"
  COMMAND gzip -9 -n -c "${_manuals}/changelog" > "${_manuals}/changelog.gz"
  DEPENDS "${_manuals}/changelog" VERBATIM)
add_custom_target(manual-pages ALL DEPENDS ${_manual_pages} "${_manuals}/changelog.gz")

# The installed programs bind every symbol at start, so that their relocations are read-only
# while they run (full RELRO), as Debian asks of programs that serve other users (the helper).
foreach(_program Pardle helper agent pardle-scan)
  target_link_options(${_program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()

# The bundle.
install(FILES "${_built}/Contents/Info.plist" DESTINATION "${_bundle}/Contents")
install(TARGETS Pardle helper RUNTIME DESTINATION "${_bundle}/Contents/MacOS")
install(FILES "${_built}/Contents/Library/LoginItems/PardleAgent.app/Contents/Info.plist"
        DESTINATION "${_agent}/Contents")
install(TARGETS agent RUNTIME DESTINATION "${_agent}/Contents/MacOS")
install(DIRECTORY "${_built}/Contents/Resources/Rules_RulesCatalog.bundle" "${_built}/Contents/Resources/translations"
        DESTINATION "${_bundle}/Contents/Resources")
install(FILES "${_built}/Contents/Resources/${_id}.svg" DESTINATION "${_bundle}/Contents/Resources")
if(NOT PARDLE_TEAM_IDENTIFIER STREQUAL "")
  install(FILES "${_identities}/Pardle.identity" "${_identities}/PardleHelper.identity"
          DESTINATION "${_bundle}/Contents/MacOS" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# The programs on the PATH: pardle-scan itself; Pardle and PardleAgent as links into the bundle,
# which the programs follow back to their resources.
install(TARGETS pardle-scan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
foreach(pair "Pardle;${_bundle}/Contents/MacOS/Pardle" "PardleAgent;${_agent}/Contents/MacOS/PardleAgent")
  list(GET pair 0 _name)
  list(GET pair 1 _target)
  file(RELATIVE_PATH _link "/${CMAKE_INSTALL_BINDIR}" "/${_target}")
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    message(STATUS \"Installing: \${_bin}/${_name}\")
    file(CREATE_LINK \"${_link}\" \"\${_bin}/${_name}\" SYMBOLIC)
  ")
endforeach()

# The icon: SVG and the PNG pictures of app/CMakeLists.txt's sizes.
install(FILES "${_built}/Contents/Resources/${_id}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS PARDLE_ICON_SIZES)
  install(FILES "${PARDLE_ICONS_FOLDER}/${size}x${size}/${_id}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${_built}/Contents/Resources/${_id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES ${_manual_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/debian/copyright" "${_manuals}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pardle")
# The tags lintian gives that do not apply to the package, each with its reason, for the package's
# paths (prefix /usr).
file(RELATIVE_PATH _lintian_bundle "/" "/usr/${_bundle}")
file(RELATIVE_PATH _lintian_units "/" "${PARDLE_SYSTEMD_UNIT_DIR}")
configure_file("${PROJECT_SOURCE_DIR}/debian/lintian-overrides.in" "${PROJECT_BINARY_DIR}/debian/pardle" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/debian/pardle" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides")
# The polkit action the helper checks its callers for (polkit reads /usr/share/polkit-1/actions).
install(CODE "
  set(_actions \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions\")
  file(MAKE_DIRECTORY \"\${_actions}\")
  message(STATUS \"Installing: \${_actions}/${_helper_id}.policy\")
  file(READ \"${PROJECT_SOURCE_DIR}/helper/install/helper.policy.in\" _text)
  string(REPLACE \"@HELPER_ID@\" \"${_helper_id}\" _text \"\${_text}\")
  file(WRITE \"\${_actions}/${_helper_id}.policy\" \"\${_text}\")
")

# The files that name installed programs, made from their templates for this prefix.
install(CODE "
  set(PARDLE_APP_IDENTIFIER \"${_id}\")
  set(PARDLE_APP_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${_bundle}/Contents/MacOS/Pardle\")
  set(PARDLE_AGENT_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${_agent}/Contents/MacOS/PardleAgent\")
  set(_share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  # The system's configuration folder: /etc for the prefix /usr, else <prefix>/etc.
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_etc \"\$ENV{DESTDIR}/etc\")
  else()
    set(_etc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  foreach(_pair
      \"app/bundle/desktop.in;\${_share}/applications/${_id}.desktop\"
      \"app/bundle/dbus-service.in;\${_share}/dbus-1/services/${_id}.service\"
      \"agent/bundle/desktop.in;\${_share}/applications/${_id}.agent.desktop\"
      \"agent/bundle/autostart.in;\${_etc}/xdg/autostart/${_id}.agent.desktop\")
    list(GET _pair 0 _template)
    list(GET _pair 1 _file)
    message(STATUS \"Installing: \${_file}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/\${_template}\" \"\${_file}\" @ONLY)
  endforeach()
")

# The helper's socket and service (COMPONENT system): in the system's unit folder.
install(CODE "
  set(HELPER_ID \"${_helper_id}\")
  set(APP_ID \"${_id}\")
  set(PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${_bundle}/Contents/MacOS/PardleHelper\")
  set(_units \"\$ENV{DESTDIR}${PARDLE_SYSTEMD_UNIT_DIR}\")
  foreach(_kind socket service)
    message(STATUS \"Installing: \${_units}/\${HELPER_ID}.\${_kind}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/helper/install/helper.\${_kind}.in\" \"\${_units}/\${HELPER_ID}.\${_kind}\" @ONLY)
  endforeach()
" COMPONENT system)

# ---- The Debian package (cpack -G DEB) ----
set(CPACK_PACKAGE_NAME pardle)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Pardle developers")
set(CPACK_PACKAGE_CONTACT "Pardle developers <developers@pardle.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see what takes space on your disk and clean up safely")
set(CPACK_PACKAGE_DESCRIPTION
    "Pardle scans a disk or a folder and shows what takes its space as a map
and as a list. A catalog of rules explains the items it knows: caches,
package downloads, build folders, logs and more, with how safe each is to
remove. Cleaning up moves items to the Trash, so they can be put back until
the Trash is emptied; items of the system or of other users are moved by a
privileged helper after an administrator agrees through polkit.
.
The package holds the application Pardle, its panel item PardleAgent (free
space in the panel, a daily space history and alerts), the helper and the
command-line scanner pardle-scan.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pardle.org/")
# The libraries the programs link (found by dpkg-shlibdeps), and what they load or run at run
# time, which no link shows: the unwinder the crash handler opens, the cryptography library the
# update feed's signature is checked with, Qt's SVG image plugin, pkexec and polkit for the
# administrator's consent, and the helpers the maintainer scripts call. Qt's X11 platform plugin
# comes with libqt6gui6, which the link names (qt6-qpa-plugins holds only VNC and touch input); the
# Wayland one is recommended, XWayland serves without it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libunwind8, libssl3, libqt6svg6, pkexec, polkitd, init-system-helpers (>= 1.52)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(_debian "${PROJECT_BINARY_DIR}/debian")
configure_file("${PROJECT_SOURCE_DIR}/debian/postinst.in" "${_debian}/postinst" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/debian/prerm.in" "${_debian}/prerm" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/debian/postrm.in" "${_debian}/postrm" @ONLY)
file(WRITE "${_debian}/conffiles" "/etc/xdg/autostart/${_id}.agent.desktop\n")
file(CHMOD "${_debian}/postinst" "${_debian}/prerm" "${_debian}/postrm"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_debian}/postinst;${_debian}/prerm;${_debian}/postrm;${_debian}/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
