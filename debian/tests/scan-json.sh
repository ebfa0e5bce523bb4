#!/bin/sh
# pardle-scan --json on a small tree whose names a person could not type: a newline, control
# characters, bytes that are not UTF-8, quotes and backslashes, in files, folders, a link and one
# folder the scan may not read. Writes the scan's output to OUT and what the tree holds to
# OUT.expected (JSON); check-scan-json.py compares the two. As root it scans as USER (default
# nobody), so that the closed folder cannot be read.
#   scan-json.sh PARDLE_SCAN OUT [USER]
set -eu
[ $# -ge 2 ] || { echo "usage: scan-json.sh PARDLE_SCAN OUT [USER]" >&2; exit 2; }
scan=$1 out=$2 user=${3:-nobody}
tree=$(mktemp -d)
trap 'chmod -R u+rwx "$tree"; rm -rf "$tree"' EXIT
chmod 755 "$tree"

# printf makes the names from octal escapes, so any shell makes the same bytes.
name() { printf "$1"; }
mkdir "$tree/$(name 'new\nline')" "$tree/$(name 'bad\377\376utf8')" "$tree/$(name 'tab\tescape\033[31m')"
printf 'hello\n' >"$tree/$(name 'new\nline')/$(name 'file\001with\002controls')"
printf 'x' >"$tree/$(name 'bad\377\376utf8')/$(name '\200lone continuation')"
printf 'quoted' >"$tree/$(name 'tab\tescape\033[31m')/$(name 'quote\042back\134slash')"
printf '' >"$tree/$(name 'delete\177and\r')"
ln -s "$(name 'new\nline')" "$tree/$(name 'link\nto folder')"
closed="$tree/$(name 'closed\n\377folder')"
mkdir "$closed"
printf 'secret' >"$closed/inside"
chmod 000 "$closed"

# The tree: 10 entries, the root and below it 4 folders, 4 files and 1 link; the closed folder is
# the one issue.
closed_hex=$(printf '%s' "$closed" | od -An -v -tx1 | tr -d ' \n')
printf '{"entries": 10, "directories": 4, "files": 4, "symlinks": 1, "issuePathHex": "%s"}\n' "$closed_hex" >"$out.expected"

if [ "$(id -u)" = 0 ]; then
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$scan" --json --quiet "$tree" >"$out"
else
  "$scan" --json --quiet "$tree" >"$out"
fi
