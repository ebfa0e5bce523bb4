#!/usr/bin/env bash
# Draws the library targets and their dependencies from CMake's own target graph (--graphviz), as
# the section of docs/architecture.md between its "target graph" markers.
#   scripts/architecture-graph.sh [print] [ROOT]   prints the section
#   scripts/architecture-graph.sh --write [ROOT]   replaces the section in docs/architecture.md
#   scripts/architecture-graph.sh --check [ROOT]   fails when docs/architecture.md differs from the
#       graph, when targets use one another (a cycle of target_link_libraries: each is printed with
#       the links that close it), when a folder of the application includes a header of a
#       folder whose target does not stand below its own (an include that runs back up), and when
#       a folder's links and its includes of the other folders differ
# ROOT is the source tree (by default this checkout); nothing is written there but by --write.
set -euo pipefail
mode=${1:-print}
top=$(cd "${2:-$(dirname "$0")/..}" && pwd)
page="$top/docs/architecture.md"
begin='<!-- target graph: begin (scripts/architecture-graph.sh --write redraws it) -->'
end='<!-- target graph: end -->'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only libraries: no test or benchmark programs, no custom targets, no holders of precompiled headers.
cat >"$work/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_IGNORE_TARGETS "^pardle-pch-")
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
OPTIONS
cmake -S "$top" -B "$work" -G Ninja -DPARDLE_BENCHMARKS=OFF --graphviz="$work/graph.dot" >/dev/null

# The dot file names nodes ("nodeN" [ label = "name", shape = octagon ]) and edges
# ("nodeA" -> "nodeB" [ style = dotted ]: dotted is PRIVATE, dashed INTERFACE, solid PUBLIC).
section=$(awk -v layers="$work/layers" -v cycles="$work/cycles" -v links="$work/links" '
  /^ *"node[0-9]+" \[ label = / {
    id = $1; gsub(/"/, "", id)
    name = $0; sub(/^[^=]*= "/, "", name); sub(/".*/, "", name)
    shape = $0; sub(/.*shape = /, "", shape); sub(/ .*/, "", shape)
    label[id] = name; own[name] = (shape == "octagon" && name !~ /::/)
    next
  }
  /^ *"node[0-9]+" -> "node[0-9]+"/ {
    from = $1; to = $3; gsub(/"/, "", from); gsub(/"/, "", to)
    kind = ($0 ~ /style = dotted/) ? "private" : "public"
    edges[++n] = from " " to " " kind
  }
  END {
    for (i = 1; i <= n; i++) {
      split(edges[i], e, " "); a = label[e[1]]; b = label[e[2]]
      if (!own[a]) continue
      if (e[3] == "public") pub[a] = pub[a] " " b; else priv[a] = priv[a] " " b
      if (own[b]) { uses[a] = uses[a] " " b; print a, b > links }
    }
    # Targets that use one another (the features of the application read the public headers of
    # the others) form one group: a target and all those it reaches and that reach it. Layers: a group
    # sits one above the highest of the groups its targets use.
    for (t in own) if (own[t]) { count++; m = split(uses[t], u, " "); for (j = 1; j <= m; j++) reach[t, u[j]] = 1 }
    for (k in own) if (own[k]) for (i in own) if (own[i] && reach[i, k]) for (j in own) if (own[j] && reach[k, j]) reach[i, j] = 1
    for (t in own) if (own[t]) {
      group[t] = t
      for (u2 in own) if (own[u2] && reach[t, u2] && reach[u2, t] && u2 < group[t]) group[t] = u2
    }
    for (t in own) if (own[t]) { layer[t] = -1; if (group[t] != t) members[group[t]] = members[group[t]] " " t }
    placed = 0
    while (placed < count) {
      progress = 0
      for (t in layer) {
        if (layer[t] >= 0 || group[t] != t) continue
        top = 0; ready = 1
        all = t members[t]; n2 = split(all, g, " ")
        for (a = 1; a <= n2 && ready; a++) {
          m = split(uses[g[a]], u, " ")
          for (j = 1; j <= m; j++) {
            if (group[u[j]] == t) continue
            if (layer[group[u[j]]] < 0) { ready = 0; break }
            if (layer[group[u[j]]] + 1 > top) top = layer[group[u[j]]] + 1
          }
        }
        if (ready) { for (a = 1; a <= n2; a++) { layer[g[a]] = top; placed++ } progress = 1 }
      }
      if (!progress) { print "architecture-graph: the layers cannot be drawn" > "/dev/stderr"; exit 1 }
    }
    for (t in layer) { if (layer[t] > highest) highest = layer[t]; row[layer[t]] = row[layer[t]] " " t }
    for (t in layer) print t, layer[t], group[t] > layers
    # Each group of targets that use one another: its members, one shortest cycle through it, and
    # every link between two of its members (the links to cut).
    for (head_of in members) {
      if (members[head_of] == "") continue
      n2 = split(head_of members[head_of], g, " "); sortwords(g, n2); line = ""
      for (a = 1; a <= n2; a++) line = line " " g[a]
      print "group" line > cycles
      print "cycle " shortest_cycle(g[1]) > cycles
      for (a = 1; a <= n2; a++) {
        m = split(uses[g[a]], u, " "); sortwords(u, m)
        for (j = 1; j <= m; j++) if (group[u[j]] == head_of && !seen[g[a], u[j]]++) print "link", g[a], u[j] > cycles
      }
    }
    print "Each line is one library target: what its headers use (PUBLIC, given on to its users),"
    print "then what only its sources use (PRIVATE). Targets are listed in layers: a target uses"
    print "only targets of lower layers."
    print ""
    for (l = 0; l <= highest; l++) {
      m = split(row[l], r, " "); sortwords(r, m)
      printf "Layer %d\n\n", l
      for (j = 1; j <= m; j++) if (members[r[j]] != "") {
        n2 = split(r[j] members[r[j]], g, " "); sortwords(g, n2); line = ""
        for (a = 1; a <= n2; a++) line = line (a == 1 ? "" : ", ") "`" g[a] "`"
        printf "These use one another (one group): %s.\n\n", line
      }
      for (j = 1; j <= m; j++) printf "- `%s`: %s; %s\n", r[j], list(pub[r[j]], "PUBLIC"), list(priv[r[j]], "PRIVATE")
      print ""
    }
  }
  # The shortest path of links from a target back to itself, as "a b c a".
  function shortest_cycle(start,    queue, head, tail, from, x, m, u, j, path, done) {
    head = 1; tail = 0; delete from
    m = split(uses[start], u, " "); sortwords(u, m)
    for (j = 1; j <= m; j++) if (group[u[j]] == group[start] && !(u[j] in from)) { from[u[j]] = start; queue[++tail] = u[j] }
    while (head <= tail) {
      x = queue[head++]
      if (x == start) break
      m = split(uses[x], u, " "); sortwords(u, m)
      for (j = 1; j <= m; j++) if (group[u[j]] == group[start] && !(u[j] in from)) { from[u[j]] = x; queue[++tail] = u[j] }
    }
    path = start; x = from[start]
    while (x != start) { path = x " " path; x = from[x] }
    return start " " path
  }
  function sortwords(a, m,    i, j, x) {
    for (i = 2; i <= m; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
  }
  function list(words, title,    w, m, i, out) {
    m = split(words, w, " ")
    if (m == 0) return title " none"
    sortwords(w, m); out = title
    for (i = 1; i <= m; i++) out = out (i == 1 ? " " : ", ") w[i]
    return out
  }
' "$work/graph.dot")
section=$(printf '%s\n%s\n%s' "$begin" "${section%$'\n'}" "$end")

replace() {
  awk -v begin="$begin" -v end="$end" -v section="$section" '
    $0 == begin { print section; skipping = 1; next }
    $0 == end { skipping = 0; next }
    !skipping { print }
  ' "$page"
}

# The CMakeLists.txt that makes a target, where its links are listed.
made_in() {
  grep -r -l --include=CMakeLists.txt --exclude-dir='build*' --exclude-dir=.git \
    -E "^\s*(add_library|pardle_[a-z_]+)\s*\(\s*$1(\s|\)|\$)" "$top" | head -n 1 | sed "s#^$top/##"
}

# The includes between folders of the application: "file:line:folder:header", each folder
# app/<folder> being the target app-<folder>.
(cd "$top" && grep -r -n -o --include='*.cpp' --include='*.h' --exclude-dir=tests --exclude-dir=bench \
  --exclude-dir=testing -E '^\s*#\s*include\s*"app/[a-z-]+/[A-Za-z0-9_]+\.h"' app 2>/dev/null |
  sed -E 's/^([^:]+):([0-9]+):.*"app\/([a-z-]+)\/([^"]+)"$/\1:\2:\3:\4/' | sort -t: -k1,1 -k2,2n) >"$work/includes" || true

# The number of include lines from one folder of the application into another.
include_count() {
  awk -F: -v from="${1#app-}" -v to="${2#app-}" '{ f = $1; sub(/^app\//, "", f); sub(/\/.*/, "", f) }
    f == from && $3 == to { n++ } END { print n + 0 }' "$work/includes"
}

# Fails, printing them, on targets that use one another.
cycles() {
  local code=0 kind rest from to both count
  touch "$work/cycles"
  while read -r kind rest; do
    case $kind in
      group)
        echo "architecture-graph: these targets use one another, a cycle of target_link_libraries:" \
          "${rest// /, }" >&2
        code=1 ;;
      cycle) echo "  shortest cycle: ${rest// / -> }" >&2 ;;
      link)
        read -r from to <<<"$rest"
        both=
        grep -qxF "link $to $from" "$work/cycles" && both=", both ways"
        count=$(include_count "$from" "$to")
        case $count in
          0) count="its sources include none of $to's headers: take the link out" ;;
          1) count="1 include line" ;;
          *) count="$count include lines" ;;
        esac
        echo "  $from links $to ($(made_in "$from"); $count$both)" >&2 ;;
    esac
  done <"$work/cycles"
  if [ "$code" != 0 ]; then
    echo "architecture-graph: a target links only targets below it: take out of each cycle the links" \
      "above that its sources do not need, and move what two targets need of each other into a target" \
      "below both or into the one above them that connects them (the shell)" >&2
  fi
  return $code
}

# Fails on an include of a folder of the application into another whose target does not stand
# below the includer's: each folder app/<folder> is the target app-<folder>. Includes between two
# targets of one cycle are left to the cycle's report.
includes_up() {
  local code=0 file line used header
  declare -A floor=() group=()
  local target l g
  while read -r target l g; do floor[$target]=$l; group[$target]=$g; done <"$work/layers"
  while IFS=: read -r file line used header; do
    local folder=${file#app/}
    folder=${folder%%/*}
    local from=app-$folder to=app-$used
    [ "$folder" != "$used" ] || continue
    [ -n "${floor[$from]+x}" ] && [ -n "${floor[$to]+x}" ] || continue
    [ "${group[$from]}" != "${group[$to]}" ] || continue
    if [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
      echo "architecture-graph: $file:$line: includes app/$used/$header, but $to (layer ${floor[$to]}) does" \
        "not stand below $from (layer ${floor[$from]}): an include runs back up; link $to from $from" \
        "only if it stands below, else move what $from needs into a target below both, or let the" \
        "shell connect them" >&2
      code=1
    fi
  done <"$work/includes"
  return $code
}

# Fails where a folder of the application links another's target but includes none of its headers
# (a link the sources do not need, which can close a cycle), or includes another's headers without
# linking its target (the graph would not show the dependency).
links_match_includes() {
  local code=0 from to
  while read -r from to; do
    [ -d "$top/app/${from#app-}" ] && [ -d "$top/app/${to#app-}" ] || continue
    if [ "$(include_count "$from" "$to")" = 0 ]; then
      echo "architecture-graph: $from links $to ($(made_in "$from")), but no source of app/${from#app-}" \
        "includes a header of app/${to#app-}: take the link out" >&2
      code=1
    fi
  done < <(grep -E '^app-[a-z-]+ app-[a-z-]+$' "$work/links" | sort -u)
  local file line used header
  while IFS=: read -r file line used header; do
    [[ "$file" == app/*/* ]] || continue
    from=${file#app/}
    from=app-${from%%/*}
    to=app-$used
    [ "$from" != "$to" ] && [ -f "$top/app/$used/CMakeLists.txt" ] || continue
    grep -qxF "$from $to" "$work/links" && continue
    echo "architecture-graph: $file:$line: includes app/$used/$header, but $from does not link $to:" \
      "list $to in $from's links ($(made_in "$from")), PUBLIC if a header of $from includes it" >&2
    code=1
  done <"$work/includes"
  return $code
}

case "$mode" in
  print) printf '%s\n' "$section" ;;
  --write)
    grep -qxF "$begin" "$page" || { echo "architecture-graph: $page has no target graph marker" >&2; exit 1; }
    replace >"$work/page" && cp "$work/page" "$page" ;;
  --check)
    code=0
    cycles || code=1
    includes_up || code=1
    links_match_includes || code=1
    if ! replace | cmp -s - "$page"; then
      echo "architecture-graph: docs/architecture.md does not match the target graph;" \
           "run scripts/architecture-graph.sh --write" >&2
      code=1
    fi
    exit $code ;;
  *) echo "usage: $0 [print|--write|--check] [ROOT]" >&2; exit 2 ;;
esac
