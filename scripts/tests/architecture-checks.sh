#!/usr/bin/env bash
# The architecture checks (scripts/check-architecture.sh, scripts/architecture-graph.sh --check) run
# on small trees made here, each line they must report marked "// expect" in the fixture: the check
# must report exactly those lines, so a hole in its reading of C++ fails as surely as a false alarm.
#   scripts/tests/architecture-checks.sh [SCRIPTS]   tests the checks in SCRIPTS (by default scripts/)
set -euo pipefail
scripts=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "architecture-checks: FAILED: $*" >&2
  failures=$((failures + 1))
}

# A tree with the checks' scripts in scripts/, under git (the checks read the files git knows of).
new_tree() {
  local tree=$work/$1
  mkdir -p "$tree/scripts"
  for script in check-architecture.sh check-platform-boundary.sh architecture-features.pl architecture-graph.sh; do
    [ -f "$scripts/$script" ] && cp "$scripts/$script" "$tree/scripts/"
  done
  git -C "$tree" init -q
  echo "$tree"
}

# Compares the "file:line" a check reported (from its output in $2) with the lines marked
# "// expect" in the tree $1; $3 names the case.
compare() {
  local tree=$1 output=$2 name=$3
  local reported expected
  reported=$(grep -o -E '^[a-z-]+: app/[^: ]+:[0-9]+:' "$output" | sed -E 's/^[a-z-]+: //; s/:$//' | sort -u || true)
  expected=$(cd "$tree" && grep -r -n -E '// expect' app | cut -d: -f1,2 | sort -u)
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$reported") | grep . || true)
  extra=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$reported") | grep . || true)
  local place
  for place in $missing; do
    fail "$name: not reported: $place: $(sed -n "${place##*:}p" "$tree/${place%:*}" | sed 's/^ *//')"
  done
  for place in $extra; do
    fail "$name: reported, but not marked: $(grep -F "$place:" "$output" | head -n 1)"
  done
}

# ---- the features' rule and the folders' rule: scripts/check-architecture.sh ----

tree=$(new_tree features)
mkdir -p "$tree"/app/{core,shell,scan,cleanup}
cat >"$tree/app/core/AppCore.h" <<'EOF'
#pragma once
#include "app/scan/ScanFeature.h" // expect: app/core includes a feature

class AppCore {
public:
    virtual ScanFeature& scan() = 0;
    virtual CleanupFeature& cleanup() = 0;
};
EOF
cat >"$tree/app/core/CMakeLists.txt" <<'EOF'
pardle_app_folder(app-core SOURCES AppCore.cpp)
EOF
cat >"$tree/app/shell/Shell.h" <<'EOF'
#pragma once
EOF
cat >"$tree/app/shell/CMakeLists.txt" <<'EOF'
pardle_app_folder(app-shell SOURCES Shell.cpp)
EOF
cat >"$tree/app/scan/CMakeLists.txt" <<'EOF'
pardle_app_folder(app-scan
  SOURCES
    ScanFeature.cpp
  PUBLIC_HEADERS
    ScanFeature.h
  PUBLIC app-core)
EOF
cat >"$tree/app/scan/ScanOwn.h" <<'EOF'
#pragma once
EOF
# Every form a declaration takes: the queries (const, static, a const overload beside a writer) and
# the operations (writers), then what is no operation of the feature.
cat >"$tree/app/scan/ScanFeature.h" <<'EOF'
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppCore.h"

using Done = std::function<void()>;

/// The scan; `void notDeclared();` in a comment declares nothing.
class ScanFeature : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_SCAN_PROPERTIES, 100)

public:
    struct Options {
        int depth = 0;
        void tune(int by);
    };
    explicit ScanFeature(AppCore& model, Options options = {}) : model_(model), options_{options} {}
    ~ScanFeature() override;

    int count() const;
    const Options& options() const { return options_; }
    bool has(std::string_view key = {}) const noexcept;
    template <typename T>
    T as() const;
    [[nodiscard]] std::vector<int> rows(std::function<bool(int, std::pair<int, int>)> keep = {}) const;
    static int limit(int value);
    Options& state();
    const Options& state() const;

    void plain();
    void withDefault(Done done = {});
    void withBracedDefaults(std::vector<int> items, std::map<std::string, std::string> notes = {},
                            Options options = Options{}, Done done = Done{});
    template <typename Visit>
    void forEach(Visit visit);
    [[nodiscard]] bool tryTake(int id = 0);
    virtual void reload(Done done = nullptr) = 0;
    void quietly() noexcept;
    auto trailing(int x) -> std::optional<int>;
    auto label() -> const std::string&;
    void inlineBody(int value = {}) {
        if (value > 0) { options_.depth = value; }
    }
    void callback(std::function<void(int, std::pair<int, int>)> f = [](int, std::pair<int, int>) {});
    Q_INVOKABLE void invokable();
    void withLiteral(std::string text = "a ) { ; b");
    void
    overLines(
        int first,
        int second = int{2});
    friend class CleanupFeature; // expect: a friend
    friend bool operator==(const ScanFeature&, const ScanFeature&) = default;

signals:
    void changed();

private:
    AppCore& model_;
    Options options_{};
    std::function<void()> onDone_ = {};
    int seen_ = 0;
};
EOF
cat >"$tree/app/cleanup/CMakeLists.txt" <<'EOF'
pardle_app_folder(app-cleanup
  SOURCES
    CleanupFeature.cpp
    CleanupView.cpp
  PUBLIC_HEADERS
    CleanupFeature.h
  PUBLIC app-core app-scan)
EOF
cat >"$tree/app/cleanup/CleanupEnvironment.h" <<'EOF'
#pragma once
#include <functional>

class AppCore;
struct CleanupEnvironment {
    std::function<void(AppCore&)> refresh;
    std::function<void(int)> tell;
};
EOF
cat >"$tree/app/cleanup/CleanupFeature.h" <<'EOF'
#pragma once
#include "app/cleanup/CleanupEnvironment.h"

class CleanupFeature : public ObservedModel {
public:
    void run();
    void plain();
    void handed(ScanFeature& given, const ScanFeature& seen);
    const CleanupEnvironment& environment() const { return environment_; }

private:
    AppCore& model_;
    ScanFeature& kept_;
    CleanupEnvironment environment_;
};
EOF
cat >"$tree/app/cleanup/CleanupFeature.cpp" <<'EOF'
#include "app/cleanup/CleanupFeature.h"

#include "app/scan/ScanFeature.h"
#include "app/scan/ScanOwn.h" // expect: a header app/scan keeps to itself
#include "app/shell/Shell.h" // expect: the shell

void CleanupFeature::run() {
    model_.scan().count();
    model_.scan().options();
    model_.scan().has("key");
    model_.scan().as<int>();
    model_.scan().rows();
    model_.scan().limit(3);
    model_.scan().state();
    model_.scan().plain(); // expect
    model_.scan().withDefault(); // expect
    model_.scan().withBracedDefaults({1, 2}); // expect
    model_.scan() // expect
        .withBracedDefaults({3});
    model_.scan().forEach([](int) {}); // expect
    model_.scan().tryTake(); // expect
    model_.scan().reload(); // expect
    model_.scan().quietly(); // expect
    model_.scan().trailing(1); // expect
    model_.scan().label(); // expect: const in the return type only
    model_.scan().inlineBody(); // expect
    model_.scan().callback(); // expect
    model_.scan().invokable(); // expect
    model_.scan().withLiteral(); // expect
    model_.scan().overLines(1); // expect
    model_.scan().changed(); // expect
    model_.scan().setDepth(2); // expect: set… is a writer even where the header cannot be read
    model_.cleanup().plain();
    // model_.scan().plain();
    const char* text = "model_.scan().plain()";
    model_.scan().environment().reloadEverything(model_); // expect: another feature's seam
    environment_.refresh(model_); // expect: the whole model handed to a seam
    environment_.tell(1);
    auto& scan = model_.scan();
    scan.count();
    scan.plain(); // expect: a reference kept of another feature
    ScanFeature* pointer = &model_.scan();
    pointer->withDefault(); // expect
    const auto& reading = model_.scan();
    reading.count();
}

void CleanupFeature::handed(ScanFeature& given, const ScanFeature& seen) {
    given.plain(); // expect: another feature handed to an operation
    kept_.withDefault(); // expect: another feature kept by a member
    seen.count();
}
EOF
cat >"$tree/app/cleanup/CleanupView.cpp" <<'EOF'
#include "app/scan/ScanFeature.h"
#include "app/cleanup/CleanupFeature.h"

void showCleanup(AppCore& model) {
    model.scan().count();
    model.scan().withDefault(); // expect: a view of cleanup changes the scan
}
EOF
git -C "$tree" add -A
output=$work/features.out
if (cd "$tree" && bash scripts/check-architecture.sh) >"$output" 2>&1; then
  fail "check-architecture.sh passed a tree with faults"
fi
compare "$tree" "$output" "check-architecture.sh"

# A tree without a fault passes.
tree=$(new_tree clean)
mkdir -p "$tree/app/scan"
cp "$work/features/app/scan/ScanFeature.h" "$tree/app/scan/"
sed -i '/friend class/d; /#include "app\/core/d' "$tree/app/scan/ScanFeature.h"
cat >"$tree/app/scan/ScanFeature.cpp" <<'EOF'
#include "app/scan/ScanFeature.h"

void ScanFeature::plain() {
    model_.scan().withDefault();
}
EOF
git -C "$tree" add -A
(cd "$tree" && bash scripts/check-architecture.sh) >"$work/clean.out" 2>&1 ||
  fail "check-architecture.sh failed a tree without a fault: $(cat "$work/clean.out")"

# ---- the target graph: scripts/architecture-graph.sh --check ----

# graph_tree <name> <links of app-one> <includes of app/one>: three folders app/one, app/two,
# app/three, each the static library app-<folder>; app-three links app-two, app-two links app-one.
# Each configuration costs a second: a tree is drawn (--write) only where the page must match.
graph_tree() {
  local tree
  tree=$(new_tree "$1")
  mkdir -p "$tree/docs" "$tree"/app/{one,two,three}
  cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(fixture LANGUAGES CXX)
option(PARDLE_BENCHMARKS "The real tree's option, which the graph script sets" OFF)
add_subdirectory(app/one)
add_subdirectory(app/two)
add_subdirectory(app/three)
EOF
  printf 'add_library(app-one STATIC One.cpp)\n%s\n' "$2" >"$tree/app/one/CMakeLists.txt"
  printf 'add_library(app-two STATIC Two.cpp)\ntarget_link_libraries(app-two PRIVATE app-one)\n' >"$tree/app/two/CMakeLists.txt"
  printf 'add_library(app-three STATIC Three.cpp)\ntarget_link_libraries(app-three PUBLIC app-two)\n' >"$tree/app/three/CMakeLists.txt"
  printf '%s\nint one() { return 1; }\n' "$3" >"$tree/app/one/One.cpp"
  printf '#include "app/one/One.h"\nint two() { return 2; }\n' >"$tree/app/two/Two.cpp"
  printf '#include "app/two/Two.h"\nint three() { return 3; }\n' >"$tree/app/three/Three.cpp"
  printf '#pragma once\n' | tee "$tree/app/one/One.h" "$tree/app/two/Two.h" "$tree/app/three/Three.h" >/dev/null
  printf '# Fixture\n\n<!-- target graph: begin (scripts/architecture-graph.sh --write redraws it) -->\n<!-- target graph: end -->\n' \
    >"$tree/docs/architecture.md"
  echo "$tree"
}

# Without a cycle, and with every include running down to a target it links, the check passes.
tree=$(graph_tree acyclic "" '#include "app/one/One.h"')
bash "$tree/scripts/architecture-graph.sh" --write >/dev/null 2>"$work/acyclic.write" ||
  fail "architecture-graph.sh --write failed: $(cat "$work/acyclic.write")"
bash "$tree/scripts/architecture-graph.sh" --check >"$work/acyclic.out" 2>&1 ||
  fail "architecture-graph.sh --check failed a graph without a cycle: $(cat "$work/acyclic.out")"

# An include that runs back up (app/one includes app/three, which stands above it), a link without
# an include (app-one links app-two) and an include without a link (app/three includes app/one)
# fail, each include by its line.
tree=$(graph_tree faults 'target_link_libraries(app-one PRIVATE app-two)' '#include "app/three/Three.h" // expect')
printf '#include "app/two/Two.h"\n#include "app/one/One.h" // expect\n' >"$tree/app/three/Three.cpp"
output=$work/faults.out
bash "$tree/scripts/architecture-graph.sh" --check >"$output" 2>&1 &&
  fail "architecture-graph.sh --check passed an include up, a link without an include and an include without a link"
compare "$tree" "$output" "architecture-graph.sh"
grep -q -F 'app-one links app-two (app/one/CMakeLists.txt), but no source of app/one includes a header of app/two: take the link out' \
  "$output" || fail "architecture-graph.sh --check did not name the link without an include: $(cat "$output")"

# A link that closes a cycle fails, though the page is drawn from the graph; the cycle is printed
# with the links inside it.
tree=$(graph_tree cycle 'target_link_libraries(app-one PRIVATE app-three)' '#include "app/three/Three.h"')
bash "$tree/scripts/architecture-graph.sh" --write >/dev/null 2>"$work/cycle.write" ||
  fail "architecture-graph.sh --write failed on a cycle: $(cat "$work/cycle.write")"
output=$work/cycle.out
bash "$tree/scripts/architecture-graph.sh" --check >"$output" 2>&1 &&
  fail "architecture-graph.sh --check passed a cycle of targets"
grep -q -F 'app-one -> app-three -> app-two -> app-one' "$output" ||
  fail "architecture-graph.sh --check did not print the cycle app-one -> app-three -> app-two -> app-one: $(cat "$output")"
grep -q -F 'app-one links app-three (app/one/CMakeLists.txt; 1 include line)' "$output" ||
  fail "architecture-graph.sh --check did not name the link app-one -> app-three and where it is listed: $(cat "$output")"

if [ "$failures" != 0 ]; then
  echo "architecture-checks: $failures failures" >&2
  exit 1
fi
echo "architecture-checks: passed"
