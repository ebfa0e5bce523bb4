#!/usr/bin/env bash
# Builds the Debian package of Pardle: installs the build's packages (scripts/setup.sh --build),
# configures the build folder (a new one for the package alone, without the tests; one that exists
# keeps its other options), builds only what the package holds (the target package-contents: the
# four programs and the files made for the install), packs it with CPack into
# BUILD/pardle_<version>_<arch>.deb and checks it with lintian --pedantic: an error, a warning or an
# override that no longer matches anything fails. The optimised code carries Debian's hardening flags
# (cmake/DebianBuildFlags.cmake).
#   scripts/package.sh [--version X] [--build DIR]
#     --version X  the version of the package and its programs (default: the project's, CMakeLists.txt;
#                  a native package's: digits, letters and . + ~, no Debian revision)
#     --build DIR  the build folder (default: build)
# Install it with `sudo apt install ./build/pardle_*_amd64.deb` (apt brings what it depends on).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { echo "usage: scripts/package.sh [--version X] [--build DIR]" >&2; exit 2; }
build=build
version=
while [ $# -gt 0 ]; do
  case "$1" in
    --version) [ $# -ge 2 ] || usage; version=$2; shift ;;
    --version=*) version=${1#--version=} ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift ;;
    --build=*) build=${1#--build=} ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) usage ;;
  esac
  shift
done
# The package is native (made from this tree, debian/ included): its version has no Debian revision.
if [ -n "$version" ] && ! [[ "$version" =~ ^[0-9][A-Za-z0-9.+~]*$ ]]; then
  echo "package: '$version' is not a version of a native Debian package (for example 1.2.0 or 1.2.0+git5)" >&2
  exit 2
fi

bash scripts/setup.sh --build

# CPack strips the programs as Debian's dh_strip does (debian/strip).
options=(-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_STRIP="$top/debian/strip")
if [ ! -f "$build/CMakeCache.txt" ]; then
  # A folder of the package's own: RelWithDebInfo, as the README builds, without tests.
  options+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_TESTS=OFF)
elif ! grep -Eq '^CMAKE_BUILD_TYPE:STRING=(RelWithDebInfo|Release)$' "$build/CMakeCache.txt"; then
  echo "package: $build is configured as $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"), not" \
    "RelWithDebInfo: give another folder with --build" >&2
  exit 2
fi
if [ -n "$version" ]; then
  options+=(-DPARDLE_VERSION="$version")
else
  options+=(-UPARDLE_VERSION)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
version=$(sed -n 's/^PARDLE_VERSION:STRING=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j "${PARDLE_JOBS:-$(nproc)}" --target package-contents

rm -f "$build"/pardle_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package="$build/pardle_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "package: CPack wrote no $package" >&2; exit 1; }

# Every tag lintian gives is shown; errors, warnings and overrides that match nothing fail.
report=$(lintian --pedantic --display-info --fail-on none "$package")
[ -z "$report" ] || printf '%s\n' "$report"
if grep -Eq '^[EW]: |(unused|mismatched)-override' <<<"$report"; then
  echo "package: lintian found errors, warnings or stale overrides in $package" >&2
  exit 1
fi
echo "Built $package"
