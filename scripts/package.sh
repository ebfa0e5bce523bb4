#!/usr/bin/env bash
# Builds the Debian package of Pardle with CPack from the build folder (default "build"), and checks
# it with lintian where lintian is installed: writes BUILD/pardle_<version>_<arch>.deb.
#   scripts/package.sh [BUILD]
# Install it with `sudo apt install ./BUILD/pardle_*.deb` (apt brings what it depends on).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build="${1:-build}"
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
package=$(ls -t "$build"/pardle_*.deb | head -n 1)
if command -v lintian >/dev/null; then
  # Errors fail the build of the package; warnings are shown.
  lintian --fail-on error "$package"
fi
echo "Built $package"
