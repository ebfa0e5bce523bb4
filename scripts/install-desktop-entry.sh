#!/usr/bin/env bash
# Installs the application's desktop entry for the current user, from a build folder (default
# "build"): the program appears in the desktop's menus with its icon (hicolor theme) and opens the
# application's addresses ("<app id>://what-changed" and the others the panel agent opens); its
# AppStream metainfo goes beside, for software centres.
set -euo pipefail

build="${1:-build}"
resources="$build/Pardle.app/Contents/Resources"
shopt -s nullglob
entries=("$resources"/*.desktop)
if [ ${#entries[@]} -ne 1 ]; then
  echo "install-desktop-entry: expected one desktop entry in $resources (build the program first)" >&2
  exit 1
fi
entry="${entries[0]}"
name="$(basename "$entry")"
identifier="${name%.desktop}"

data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications"
install -m 0644 "$entry" "$data/applications/$name"
# The icon in the hicolor theme and the AppStream metainfo, when the build made them.
if [ -f "$resources/$identifier.svg" ]; then
  mkdir -p "$data/icons/hicolor/scalable/apps"
  install -m 0644 "$resources/$identifier.svg" "$data/icons/hicolor/scalable/apps/$identifier.svg"
  if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
  fi
fi
if [ -f "$resources/$identifier.metainfo.xml" ]; then
  mkdir -p "$data/metainfo"
  install -m 0644 "$resources/$identifier.metainfo.xml" "$data/metainfo/$identifier.metainfo.xml"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$data/applications" || true
fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default "$name" "x-scheme-handler/$identifier"
else
  # Without xdg-mime: the user's list of default applications, written directly.
  config="${XDG_CONFIG_HOME:-$HOME/.config}"
  mkdir -p "$config"
  list="$config/mimeapps.list"
  touch "$list"
  if ! grep -q '^\[Default Applications\]' "$list"; then printf '[Default Applications]\n' >>"$list"; fi
  grep -v "^x-scheme-handler/$identifier=" "$list" >"$list.new" || true
  sed -i "/^\[Default Applications\]/a x-scheme-handler/$identifier=$name" "$list.new"
  mv "$list.new" "$list"
fi
echo "Installed $data/applications/$name for x-scheme-handler/$identifier"
