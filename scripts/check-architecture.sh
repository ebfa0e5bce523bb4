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
#   5. The app model's features keep to their own state: no `friend` in app/ other than the
#      operators of a value (`friend bool operator==`), and a source of one feature (one that defines
#      the members of one `…Feature` class, or else any source of the folder of one feature: its
#      views, presenters and services) calls, through another feature's accessor (`scan()`,
#      `mapTools()`, … named after each app/<folder>/<Name>Feature.h), no member that feature's
#      header declares without `const` (nor any `set…` or `mutate…`), no seam of that feature's
#      environment (`scan().environment().…`), and hands no seam the whole model (`AppCore&`).
#      What changes another feature is a signal (or a result) that the shell connects.
#      scripts/architecture-features.pl reads the headers as C++: default arguments (`= {}`),
#      templates, attributes, `noexcept`, `= 0`, trailing return types, inline bodies and
#      declarations over several lines; scripts/tests/architecture-checks.sh holds it to fixtures.
#   6. The application's folders: app/core includes no other folder of the application, nothing
#      includes app/shell (the model and the window around the features), and a feature's folder
#      includes of another feature only the headers that one lists as PUBLIC_HEADERS in its
#      CMakeLists.txt (pardle_app_folder).
#   scripts/check-architecture.sh [ROOT]   checks the tree at ROOT (by default this checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "${1:-$here/..}"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "architecture: $PWD is not a git checkout; the check reads the files git knows of" >&2; exit 2; }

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
  [translations]=8
)

# The files of the tree as it stands (committed or not, not ignored); checked: without tests,
# benchmarks, test kits and fuzz programs.
listed() {
  git ls-files --cached --others --exclude-standard -- "$@" | sort -u |
    while IFS= read -r file; do [ -f "$file" ] && printf '%s\n' "$file"; done
}
checked() {
  listed "$@" | grep -v -E '/tests/|/bench/|/testing/|^fuzz/'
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

bash "$here/check-platform-boundary.sh" "$PWD" || status=1

# ---- 4. include paths ----

source_dir='include_directories\s*\([^)]*\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR)\}'
mapfile -t cmake_files < <(listed 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
if [ ${#cmake_files[@]} -gt 0 ] && grep -n -E "$source_dir" "${cmake_files[@]}" >&2; then
  echo "architecture: an include path above names a folder of sources; a target reaches other headers" \
    "by linking their target (cmake/Pardle.cmake)" >&2
  status=1
fi

# ---- 5. the app model's features ----

while IFS=: read -r file line text; do
  echo "architecture: $file:$line: a friend in the app model; a feature and the model reach each other" \
    "only through their public operations and queries:$text" >&2
  status=1
done < <(checked 'app/*.cpp' 'app/*.h' | xargs -r grep -n -E '^\s*friend\b' | grep -v -E 'friend\s+[^;]*\boperator\b' || true)

# The features' headers are read as C++ (scripts/architecture-features.pl): default arguments,
# templates, attributes and declarations over several lines included.
while IFS= read -r found; do
  echo "architecture: $found" >&2
  status=1
done < <(
  mapfile -t headers < <(checked 'app/*/*Feature.h' | grep -E '^app/[^/]+/[A-Z][A-Za-z0-9]*Feature\.h$')
  mapfile -t sources < <(checked 'app/*/*.cpp' 'app/*/*.h')
  perl "$here/architecture-features.pl" ${headers[@]+"${headers[@]}"} -- ${sources[@]+"${sources[@]}"}
)

# ---- 6. the application's folders ----

# The public headers of each folder of the application, from its CMakeLists.txt.
declare -A public=()
for list in $(checked 'app/*/CMakeLists.txt' | grep -E '^app/[^/]+/CMakeLists.txt$'); do
  folder=$(basename "$(dirname "$list")")
  public[$folder]=" $(awk '/^ *PUBLIC_HEADERS/ { on = 1; next } on && /^ *[A-Z_]+( |$)/ { on = 0 } on { gsub(/[()]/, ""); printf "%s ", $1 }' "$list")"
done
while IFS=: read -r file line used header; do
  folder=${file#app/}
  folder=${folder%%/*}
  [ "$used" = "$folder" ] && continue
  [ -f "app/$used/CMakeLists.txt" ] || continue
  if [ "$folder" = core ]; then
    echo "architecture: $file:$line: app/core includes app/$used/$header; what every feature shares includes no feature" >&2
    status=1
  elif [ "$used" = shell ]; then
    echo "architecture: $file:$line: includes app/shell/$header; only the program itself uses the shell" >&2
    status=1
  elif [ "$used" != core ] && [[ "${public[$used]}" != *" $header "* ]]; then
    echo "architecture: $file:$line: includes app/$used/$header, which app/$used keeps to itself;" \
      "list it under PUBLIC_HEADERS in app/$used/CMakeLists.txt if other features are to use it" >&2
    status=1
  fi
done < <(checked 'app/*.cpp' 'app/*.h' | grep -v '^app/[^/]*\.cpp$' | xargs -r grep -n -o -E '^\s*#\s*include\s*"app/[a-z-]+/[A-Za-z0-9_]+\.h"' |
  sed -E 's/^([^:]+):([0-9]+):.*"app\/([a-z-]+)\/([^"]+)"$/\1:\2:\3:\4/')

exit $status
