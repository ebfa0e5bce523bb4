#!/usr/bin/env bash
# Installs the build into a temporary staging folder (DESTDIR) under a prefix, as a package would,
# and checks the layout: the programs in the bundle folder, the rules catalog beside them, the
# desktop entry whose Exec is the installed program, the icon and the metainfo; then a program run
# from inside the installed bundle finds the bundle's resources there and nowhere else.
#   install-layout.sh BUILD PROBE APP_ID BUNDLE   (BUNDLE relative to the prefix)
set -euo pipefail
build=$1 probe=$2 id=$3 bundle=$4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/pardle-test
fail() { echo "install-layout: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"
app="$root/$bundle"
for file in \
  "$app/Contents/Info.plist" \
  "$app/Contents/MacOS/Pardle" \
  "$app/Contents/MacOS/PardleHelper" \
  "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/Info.plist" \
  "$app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent" \
  "$app/Contents/Resources/Rules_RulesCatalog.bundle/groups.json" \
  "$app/Contents/Resources/$id.svg" \
  "$root/bin/Pardle" \
  "$root/share/applications/$id.desktop" \
  "$root/share/icons/hicolor/scalable/apps/$id.svg" \
  "$root/share/metainfo/$id.metainfo.xml"; do
  [ -e "$file" ] || fail "missing ${file#"$stage"}"
done
for program in Pardle PardleHelper Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent; do
  case $program in Library/*) path="$app/Contents/$program" ;; *) path="$app/Contents/MacOS/$program" ;; esac
  [ -x "$path" ] || fail "not a program: ${path#"$stage"}"
done
ls "$app/Contents/Resources/Rules_RulesCatalog.bundle/rules/"*.json >/dev/null 2>&1 || fail "no rule files installed"
# Nothing of the build or the tests' programs goes along.
if find "$root" -name '*Testing' | grep -q .; then fail "a testing program was installed"; fi

# The entry starts the installed program (the prefix, not the staging folder or the build).
entry="$root/share/applications/$id.desktop"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/$bundle/Contents/MacOS/Pardle\" %u" ] || fail "the entry runs $exec_line"
grep -q "^Icon=$id\$" "$entry" || fail "the entry's icon isn't $id"
grep -q "^MimeType=x-scheme-handler/$id;\$" "$entry" || fail "the entry doesn't open the app's addresses"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "the entry isn't valid"; fi
# The launcher on the PATH is the bundle's program.
[ "$(readlink -f "$root/bin/Pardle")" = "$(readlink -f "$app/Contents/MacOS/Pardle")" ] || fail "bin/Pardle isn't the bundle's"

# A program run from the installed bundle finds its resources there.
cp "$probe" "$app/Contents/MacOS/install-probe"
output=$(env -u PARDLE_RESOURCES -u PARDLE_TEST_RUN "$app/Contents/MacOS/install-probe") || fail "the probe failed"
grep -qx "resources $app/Contents/Resources/Rules_RulesCatalog.bundle" <<<"$output" || fail "resources found elsewhere: $output"
grep -qx "identifier $id" <<<"$output" || fail "the bundle's identifier: $output"
rules=$(sed -n 's/^rules //p' <<<"$output")
[ "${rules:-0}" -gt 0 ] || fail "the installed catalog has no rules"
echo "installed layout checked under $prefix"
