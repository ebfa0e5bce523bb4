#!/usr/bin/env bash
# Installs the application's desktop entry for the current user, from a build folder (default
# "build"): the program appears in the desktop's menus and opens the application's addresses
# ("<app id>://what-changed" and the others the panel agent opens).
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
