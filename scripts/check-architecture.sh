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
#      operators of a value (`friend bool operator==`), and a source that defines the operations of
#      one feature calls no other feature's writers (`set…`, `mutate…`); what changes two features
#      goes through a coordinating operation of the model or a signal.
#      A feature reads another only through its const queries: the sources of a feature's
#      operations call no member of another feature that is declared without `const`.
#   6. The application's folders: app/core includes no other folder of the application, nothing
#      includes app/shell (the model and the window around the features), and a feature's folder
#      includes of another feature only the headers that one lists as PUBLIC_HEADERS in its
#      CMakeLists.txt (pardle_app_folder).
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
  [translations]=8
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

# ---- 5. the app model's features ----

while IFS=: read -r file line text; do
  echo "architecture: $file:$line: a friend in the app model; a feature and the model reach each other" \
    "only through their public operations and queries:$text" >&2
  status=1
done < <(checked 'app/*.cpp' 'app/*.h' | xargs -r grep -n -E '^\s*friend\b' | grep -v -E 'friend\s+[^;]*\boperator\b' || true)

# The accessor of a feature: ScanFeature -> scan, MapToolsFeature -> mapTools.
accessor() { local stem=${1%Feature}; echo "${stem,}"; }
while IFS= read -r file; do
  mapfile -t features < <(grep -o -E '^[^ /#][^(]*\b[A-Z][A-Za-z]*Feature::[A-Za-z_~]+\(' "$file" |
    grep -o -E '[A-Z][A-Za-z]*Feature::' | sort -u | sed 's/::$//')
  [ "${#features[@]}" = 1 ] || continue
  own=$(accessor "${features[0]}")
  while IFS=: read -r line text; do
    echo "architecture: $file:$line: ${features[0]} writes another feature's state; that goes through the" \
      "model's coordinating operation or a signal:$text" >&2
    status=1
  done < <(grep -n -E '\b[a-z][A-Za-z]*\(\)\s*(\.|->)\s*(set|mutate)[A-Z]' "$file" |
    grep -v -E "\b$own\(\)\s*(\.|->)\s*(set|mutate)[A-Z]" |
    grep -E '\b(scan|mapTools|cleanup|itemSheet|settings|helper|inspector|panelAgent|spaceHistory|hubs|applications|snapshots)\(\)\s*(\.|->)\s*(set|mutate)[A-Z]' || true)
done < <(checked 'app/*.cpp')

# A feature's members declared without const (its operations), by accessor: scan -> "scan rescanFolder …".
declare -A writers=()
for header in app/*/*Feature.h; do
  name=$(basename "$header" .h)
  writers[$(accessor "$name")]=" $(perl -0777 -ne '
    s{//[^\n]*}{}g;
    while (/\b([a-z]\w*)\s*\(([^;{()]|\([^()]*\))*\)\s*(const)?\s*(override)?\s*[;{]/g) {
      next if $1 =~ /^(if|for|while|switch|return|sizeof|assign|mutate|connect|emit)$/;
      if ($3) { $const{$1} = 1 } else { $writer{$1} = 1 }
    }
    END { print join(" ", grep { !$const{$_} } sort keys %writer) }' "$header") "
done
while IFS= read -r file; do
  mapfile -t features < <(grep -o -E '^[^ /#][^(]*\b[A-Z][A-Za-z]*Feature::[A-Za-z_~]+\(' "$file" |
    grep -o -E '[A-Z][A-Za-z]*Feature::' | sort -u | sed 's/::$//')
  [ "${#features[@]}" = 1 ] || continue
  own=$(accessor "${features[0]}")
  while IFS=: read -r line used member; do
    [ "$used" = "$own" ] && continue
    [[ "${writers[$used]}" == *" $member "* ]] || continue
    echo "architecture: $file:$line: ${features[0]} calls $used().$member, which changes another feature; that" \
      "goes through the model's coordinating operation (AppCore) or a signal" >&2
    status=1
  done < <(grep -n -o -E '\b(scan|mapTools|cleanup|itemSheet|settings|helper|inspector|panelAgent|spaceHistory|hubs|applications|snapshots)\(\)\s*(\.|->)\s*[a-z][A-Za-z0-9_]*\(' "$file" |
    sed -E 's/^([0-9]+):([a-zA-Z]+)\(\)\s*(\.|->)\s*([A-Za-z0-9_]+)\($/\1:\2:\4/')
done < <(checked 'app/*.cpp')

# ---- 6. the application's folders ----

# The public headers of each folder of the application, from its CMakeLists.txt.
declare -A public=()
for list in app/*/CMakeLists.txt; do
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
