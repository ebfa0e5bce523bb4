#!/usr/bin/env bash
# Installs the build into a temporary staging folder (DESTDIR) under a prefix, as a package would,
# and checks the layout: the programs in the bundle folder and on the PATH, the rules catalog beside
# them, the identity manifests, the desktop entries (whose Exec is the installed program), the D-Bus
# activation file, the autostart entry, the icons, the metainfo, the manual pages, the copyright, the
# helper's polkit action (valid against polkit's DTD) and its systemd units (accepted by the service
# manager and confined to an exposure of 3.0 or below); then a program run from inside the installed
# bundle finds the bundle's resources there and nowhere else.
#   install-layout.sh BUILD PROBE APP_ID BUNDLE UNITS VERSION
#     (BUNDLE relative to the prefix; UNITS the system's unit folder, absolute)
set -euo pipefail
build=$1 probe=$2 id=$3 bundle=$4 units=$5 version=$6
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "install-layout: $*" >&2; exit 1; }

for prefix in /opt/pardle-test /usr; do
  rm -rf "${stage:?}"/*
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
  root="$stage$prefix"
  app="$root/$bundle"
  etc="$root/etc"
  [ "$prefix" = /usr ] && etc="$stage/etc"
  helper_id="$id.helper"
  for file in \
    "$app/Contents/Info.plist" \
    "$app/Contents/MacOS/Pardle" \
    "$app/Contents/MacOS/PardleHelper" \
    "$app/Contents/MacOS/Pardle.identity" \
    "$app/Contents/MacOS/PardleHelper.identity" \
    "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/Info.plist" \
    "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent" \
    "$app/Contents/Resources/Rules_RulesCatalog.bundle/groups.json" \
    "$app/Contents/Resources/$id.svg" \
    "$app/Contents/Resources/translations/pardle_en_XA.qm" \
    "$root/bin/Pardle" \
    "$root/bin/PardleAgent" \
    "$root/bin/pardle-scan" \
    "$root/share/applications/$id.desktop" \
    "$root/share/applications/$id.agent.desktop" \
    "$root/share/dbus-1/services/$id.service" \
    "$etc/xdg/autostart/$id.agent.desktop" \
    "$root/share/icons/hicolor/scalable/apps/$id.svg" \
    "$root/share/metainfo/$id.metainfo.xml" \
    "$root/share/man/man1/Pardle.1.gz" \
    "$root/share/man/man1/PardleAgent.1.gz" \
    "$root/share/man/man1/pardle-scan.1.gz" \
    "$root/share/doc/pardle/copyright" \
    "$root/share/doc/pardle/changelog.gz" \
    "$root/share/lintian/overrides/pardle" \
    "$root/share/polkit-1/actions/$helper_id.policy" \
    "$stage$units/$helper_id.socket" \
    "$stage$units/$helper_id.service"; do
    [ -e "$file" ] || fail "missing ${file#"$stage"}"
  done
  for size in 16 22 24 32 48 64 128 256; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "missing ${png#"$stage"}"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "${png#"$stage"} is not a $size-pixel picture"
  done
  for program in Pardle PardleHelper Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent; do
    case $program in Library/*) path="$app/Contents/$program" ;; *) path="$app/Contents/MacOS/$program" ;; esac
    [ -x "$path" ] || fail "not a program: ${path#"$stage"}"
    readelf -d "$path" | grep -q BIND_NOW || fail "${path#"$stage"} binds its symbols lazily"
  done
  readelf -d "$root/bin/pardle-scan" | grep -q BIND_NOW || fail "bin/pardle-scan binds its symbols lazily"
  ls "$app/Contents/Resources/Rules_RulesCatalog.bundle/rules/"*.json >/dev/null 2>&1 || fail "no rule files installed"
  # Nothing of the build or the tests' programs goes along.
  if find "$stage" -name '*Testing' | grep -q .; then fail "a testing program was installed"; fi
  # The identity the package gives its programs.
  grep -q "\"identifier\": \"$helper_id\"" "$app/Contents/MacOS/PardleHelper.identity" || fail "the helper's identity"
  grep -q "\"identifier\": \"$id\"" "$app/Contents/MacOS/Pardle.identity" || fail "the application's identity"

  # The entries start the installed programs (the prefix, not the staging folder or the build).
  entry="$root/share/applications/$id.desktop"
  exec_line=$(grep '^Exec=' "$entry")
  [ "$exec_line" = "Exec=\"$prefix/$bundle/Contents/MacOS/Pardle\" %U" ] || fail "the entry runs $exec_line"
  grep -q "^Icon=$id\$" "$entry" || fail "the entry's icon isn't $id"
  grep -q "^MimeType=x-scheme-handler/$id;\$" "$entry" || fail "the entry doesn't open the app's addresses"
  grep -q "^StartupWMClass=Pardle\$" "$entry" || fail "the entry names no window class"
  grep -q "^DBusActivatable=true\$" "$entry" || fail "the entry isn't activated over D-Bus"
  grep -qx "Exec=$prefix/$bundle/Contents/MacOS/Pardle" "$root/share/dbus-1/services/$id.service" ||
    fail "the D-Bus activation file runs $(grep '^Exec=' "$root/share/dbus-1/services/$id.service")"
  grep -qx "Name=$id" "$root/share/dbus-1/services/$id.service" || fail "the D-Bus activation file's name"
  agent_exec="Exec=\"$prefix/$bundle/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent\""
  for agent_entry in "$root/share/applications/$id.agent.desktop" "$etc/xdg/autostart/$id.agent.desktop"; do
    grep -qx "$agent_exec" "$agent_entry" || fail "${agent_entry#"$stage"} runs $(grep '^Exec=' "$agent_entry")"
    grep -qx "NoDisplay=true" "$agent_entry" || fail "${agent_entry#"$stage"} shows in menus"
  done
  grep -qx "Hidden=true" "$etc/xdg/autostart/$id.agent.desktop" || fail "the autostart entry starts the agent for everyone"
  if command -v desktop-file-validate >/dev/null; then
    for desktop in "$entry" "$root/share/applications/$id.agent.desktop" "$etc/xdg/autostart/$id.agent.desktop"; do
      desktop-file-validate "$desktop" || fail "${desktop#"$stage"} isn't valid"
    done
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >/dev/null ||
      fail "the metainfo isn't valid"
  fi
  grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" || fail "the metainfo's version isn't $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$root/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo's licence"
  for page in Pardle PardleAgent pardle-scan; do
    zcat "$root/share/man/man1/$page.1.gz" | grep -q "Pardle $version" || fail "the manual page of $page isn't of $version"
  done
  # The launchers on the PATH are the bundle's programs.
  [ "$(readlink -f "$root/bin/Pardle")" = "$(readlink -f "$app/Contents/MacOS/Pardle")" ] || fail "bin/Pardle isn't the bundle's"
  [ "$(readlink -f "$root/bin/PardleAgent")" = \
    "$(readlink -f "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent")" ] ||
    fail "bin/PardleAgent isn't the bundle's"
  [ "$("$root/bin/pardle-scan" --version)" = "pardle-scan $version" ] || fail "pardle-scan --version"

  # The polkit action, against polkit's own DTD.
  dtd=/usr/share/polkit-1/policyconfig-1.dtd
  if command -v xmllint >/dev/null && [ -f "$dtd" ]; then
    xmllint --noout --nonet --dtdvalid "$dtd" "$root/share/polkit-1/actions/$helper_id.policy" ||
      fail "the polkit action isn't valid"
  fi
  grep -q "<action id=\"$helper_id.admin\">" "$root/share/polkit-1/actions/$helper_id.policy" || fail "the polkit action's name"
  # The units: the service runs the installed helper, the service manager accepts them, and the
  # service is confined.
  service="$stage$units/$helper_id.service"
  grep -qx "ExecStart=$prefix/$bundle/Contents/MacOS/PardleHelper" "$service" || fail "the service runs $(grep '^ExecStart=' "$service")"
  grep -qx "StateDirectory=$id" "$service" || fail "the service's state folder"
  if command -v systemd-analyze >/dev/null; then
    # Checked as the service manager reads them, with the staged program in the installed one's place.
    checked="$stage/checked-units"
    mkdir -p "$checked"
    cp "$stage$units/$helper_id.socket" "$checked/"
    sed "s|^ExecStart=|ExecStart=$stage|" "$service" >"$checked/$helper_id.service"
    output=$(systemd-analyze verify --man=no "$checked/$helper_id.socket" "$checked/$helper_id.service" 2>&1) ||
      fail "the units aren't valid: $output"
    rm -rf "$checked"
    [ -z "$output" ] || fail "the service manager complains: $output"
    exposure=$(systemd-analyze security --offline=true --root="$stage" --no-pager "$service" 2>&1 |
      sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    [ -n "$exposure" ] || fail "no exposure level for the service"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' || fail "the service's exposure is $exposure, above 3.0"
    echo "helper service exposure $exposure"
  fi
done

# A program run from the installed bundle finds its resources there.
cp "$probe" "$app/Contents/MacOS/install-probe"
output=$(env -u PARDLE_RESOURCES -u PARDLE_TEST_RUN "$app/Contents/MacOS/install-probe") || fail "the probe failed"
grep -qx "resources $app/Contents/Resources/Rules_RulesCatalog.bundle" <<<"$output" || fail "resources found elsewhere: $output"
grep -qx "identifier $id" <<<"$output" || fail "the bundle's identifier: $output"
rules=$(sed -n 's/^rules //p' <<<"$output")
[ "${rules:-0}" -gt 0 ] || fail "the installed catalog has no rules"
# The installed programs read the catalog of the language LANG names from the installed bundle.
for program in "$app/Contents/MacOS/Pardle" "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent"; do
  help=$(env -u PARDLE_RESOURCES -u PARDLE_TEST_RUN LANG=en_XA.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= \
    QT_QPA_PLATFORM=offscreen "$program" --help) || fail "$program --help failed"
  [ "${help:0:1}" = "[" ] || fail "$program didn't read the pseudo-locale's catalog: ${help:0:60}"
done
echo "installed layout checked under /opt/pardle-test and /usr"
