#!/usr/bin/env bash
# The architecture's rules, read from the sources (no build needed). Tests, benchmarks, test kits
# (testing/) and fuzz programs are not checked.
#   1. Layers: the modules (top-level folders) stand in layers, and a source includes headers of its
#      own module and of lower layers only, so that dependencies point one way. A module's
#      command-line program (its cli/ folder, which no other code links: scanner/cli is pardle-scan)
#      stands with the programs, in the layer of the helper and the agent.
#   2. No Qt below the programs: only the application, the agent, the disk map's view and the
#      platform layers that wrap the desktop's services include Qt headers.
#   3. The platform boundary: only platform/ includes system headers (scripts/check-platform-boundary.sh,
#      with its list of the files still to move).
#   4. Each target exports only its own headers (cmake/Pardle.cmake), so the build holds the target
#      graph: no CMake file puts the project root, or a folder of sources, on an include path.
#   scripts/check-architecture.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# ---- 1. layers ----

declare -A layer=(
  [support]=0
  [platform]=1
  [node-model]=2 [rules-catalog]=2 [app-evidence]=2 [crash-reports]=2 [system-monitor]=2
  [rules]=3 [scanner]=3 [space-accounting]=3 [visualizer]=3 [explainer]=3
  [cleanup]=4 [change-tracking]=4
  [helper-protocol]=5 [dev-data]=5 [uninstaller]=5 [history]=5
  [helper-client]=6 [helper]=6 [agent]=6
  [app]=7
)

checked() {
  git ls-files "$@" | grep -v -E '/tests/|/bench/|/testing/|^fuzz/'
}

status=0
for folder in */; do
  module=${folder%/}
  [ -f "$module/CMakeLists.txt" ] || continue
  [ "$module" = fuzz ] && continue
  if [ -z "${layer[$module]+x}" ]; then
    echo "architecture: the module $module has no layer; give it one in scripts/check-architecture.sh" >&2
    status=1
  fi
done

while IFS=: read -r file line used; do
  module=${file%%/*}
  [ "$used" = "$module" ] && continue
  [ -n "${layer[$used]+x}" ] || continue  # not a module: a generated or third-party header
  [ -n "${layer[$module]+x}" ] || continue
  own=${layer[$module]}
  [[ "$file" =~ ^[^/]+/cli/ ]] && own=${layer[agent]}
  if [ "${layer[$used]}" -ge "$own" ]; then
    echo "architecture: $file:$line: $module (layer $own) includes $used (layer ${layer[$used]});" \
      "a module uses only lower layers" >&2
    status=1
  fi
done < <(checked '*.cpp' '*.h' | xargs -r grep -n -o -E '^\s*#\s*include\s*"[^"/]+/' |
  sed -E 's/^([^:]+):([0-9]+):.*"([^"/]+)\/$/\1:\2:\3/')

# ---- 2. Qt ----

qt_allowed='^(app|agent)/|^platform/(qt|desktop|notifications|recent)/|^visualizer/(DiskMapView|DiskMapAccessibility)\.'
qt_pattern='^\s*#\s*include\s*<(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/[^>]*)>'
while IFS= read -r file; do
  [[ "$file" =~ $qt_allowed ]] && continue
  echo "architecture: $file includes Qt; only the programs and platform/qt, desktop, notifications and recent may:" >&2
  grep -n -E "$qt_pattern" "$file" | sed 's/^/  /' >&2
  status=1
done < <(checked '*.cpp' '*.h' | xargs -r grep -l -E "$qt_pattern" || true)

# ---- 3. the platform boundary ----

bash scripts/check-platform-boundary.sh || status=1

# ---- 4. include paths ----

source_dir='include_directories\s*\([^)]*\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR)\}'
if git ls-files 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' | xargs -r grep -n -E "$source_dir" >&2; then
  echo "architecture: an include path above names a folder of sources; a target reaches other headers" \
    "by linking their target (cmake/Pardle.cmake)" >&2
  status=1
fi

exit $status
