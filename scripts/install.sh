#!/usr/bin/env bash
# Installs Pardle for the current user from a build folder (default "build") with the build's
# install rules (`cmake --install --component app`, cmake/PardleInstall.cmake), under ~/.local
# unless another prefix is given: the application's bundle folder in PREFIX/lib/pardle, the programs
# on the PATH (PREFIX/bin/Pardle, PardleAgent, pardle-scan), the desktop entries (whose Exec is the
# installed program) and the D-Bus activation file, the icon in the hicolor theme, the AppStream
# metainfo and the manual pages. Then it makes the entry the handler of the application's addresses
# ("<app id>://what-changed" and the others the panel agent opens) and refreshes the desktop's caches.
#   scripts/install.sh [BUILD] [PREFIX]
# The privileged helper works only from a system-wide install, owned by root: the Debian package
# (README), or `sudo cmake --install BUILD` then `sudo scripts/install-helper.sh`.
set -euo pipefail

build="${1:-build}"
prefix="${2:-$HOME/.local}"
identifier=$(sed -n 's/^PARDLE_APP_IDENTIFIER:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$identifier" ] || [ ! -x "$build/Pardle.app/Contents/MacOS/Pardle" ]; then
  echo "install: no built program in $build (build it first)" >&2
  exit 1
fi
cmake --install "$build" --prefix "$prefix" --component app

data="$prefix/share"
name="$identifier.desktop"
if command -v gtk-update-icon-cache >/dev/null; then
  gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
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
echo "Installed $prefix/bin/Pardle and $data/applications/$name for x-scheme-handler/$identifier"
