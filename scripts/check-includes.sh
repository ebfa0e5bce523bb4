#!/usr/bin/env bash
# Every source includes what it uses: compiles each source of the project alone, with no precompiled
# header and outside a unity batch (the two ways a forgotten include still compiles in the test
# command's build), and fails listing each one that does not. Configures build-includes/ for that,
# makes Qt's generated files there (moc's output, which some sources include) and nothing else, then
# checks each source with -fsyntax-only, several at once.
#   scripts/check-includes.sh [-j N] [PATH...]   every source, or only those under the PATHs
# -j: how many at once (default PARDLE_JOBS, else the number of cores). The fuzz programs are built
# only with clang; the fuzz step (scripts/fuzz.sh) compiles them alone. All 800 sources take about
# 4000 s of compiling (some 20 minutes at -j8 on a busy 8-core machine, over half an hour on two
# cores), too long for the test command: there the fuzz step's build, which compiles each source of
# the libraries the fuzz programs use alone, guards the include lines (docs/architecture.md).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

jobs=${PARDLE_JOBS:-$(nproc)}
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=${2:?}; shift ;;
    -j*) jobs=${1#-j} ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) paths+=("$1") ;;
  esac
  shift
done
for path in ${paths[@]+"${paths[@]}"}; do
  [ -e "$path" ] || { echo "check-includes: no such file or folder: $path" >&2; exit 2; }
done
case "$jobs" in
  '' | *[!0-9]* | 0) echo "usage: scripts/check-includes.sh [-j N] [PATH...]" >&2; exit 2 ;;
esac

build=build-includes
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARDLE_PRECOMPILED_HEADERS=OFF \
  -DPARDLE_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# moc's output for each Qt target, run straight from the target's settings: the build's own step
# would first build every library the target links.
find "$build" -name AutogenInfo.json -print0 |
  xargs -0 -r -P "$jobs" -I{} cmake -E cmake_autogen {} RelWithDebInfo

python3 - "$top" "$build/compile_commands.json" "$jobs" ${paths[@]+"${paths[@]}"} <<'EOF'
import concurrent.futures, json, os, shlex, subprocess, sys

top, database, jobs, paths = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
build = os.path.realpath(os.path.dirname(database))
wanted = [os.path.realpath(path) for path in paths]


def chosen(source):
    if source.startswith(build + os.sep) or not source.startswith(top + os.sep):
        return False  # what the build generates
    return not wanted or any(source == path or source.startswith(path + os.sep) for path in wanted)


def command(entry):
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    # The compiler alone, without the cache in front of it (env VAR=... ccache c++ ...).
    launcher = [i for i, word in enumerate(words) if os.path.basename(word) == "ccache"]
    if launcher:
        words = words[launcher[0] + 1:]
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF"):
            skip = True
        elif word not in ("-c", "-MD"):
            kept.append(word)
    return kept + ["-fsyntax-only"]


entries = {}
for entry in json.load(open(database)):
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if chosen(source):
        entries.setdefault(source, entry)
if not entries:
    print("check-includes: no source under " + " ".join(paths), file=sys.stderr)
    sys.exit(2)


def check(source):
    entry = entries[source]
    result = subprocess.run(command(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    return source, result.returncode, result.stdout


failed = []
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for source, code, output in pool.map(check, sorted(entries)):
        if code != 0:
            failed.append(os.path.relpath(source, top))
            errors = [line for line in output.splitlines() if "error:" in line]
            print(f"check-includes: {failed[-1]} does not compile alone:", file=sys.stderr)
            for line in errors[:5]:
                print("  " + line, file=sys.stderr)
print(f"check-includes: {len(entries) - len(failed)} of {len(entries)} sources compile alone")
if failed:
    print("check-includes: add the includes these sources miss:\n  " + "\n  ".join(failed), file=sys.stderr)
    sys.exit(1)
EOF
