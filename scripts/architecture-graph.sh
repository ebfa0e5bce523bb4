#!/usr/bin/env bash
# Draws the library targets and their dependencies from CMake's own target graph (--graphviz), as
# the section of docs/architecture.md between its "target graph" markers.
#   scripts/architecture-graph.sh           prints the section
#   scripts/architecture-graph.sh --write   replaces the section in docs/architecture.md
#   scripts/architecture-graph.sh --check   fails when docs/architecture.md differs from the graph
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-print}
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
section=$(awk '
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
      if (own[b]) uses[a] = uses[a] " " b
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

case "$mode" in
  print) printf '%s\n' "$section" ;;
  --write)
    grep -qxF "$begin" "$page" || { echo "architecture-graph: $page has no target graph marker" >&2; exit 1; }
    replace >"$work/page" && cp "$work/page" "$page" ;;
  --check)
    if ! replace | cmp -s - "$page"; then
      echo "architecture-graph: docs/architecture.md does not match the target graph;" \
           "run scripts/architecture-graph.sh --write" >&2
      exit 1
    fi ;;
  *) echo "usage: $0 [--write|--check]" >&2; exit 2 ;;
esac
