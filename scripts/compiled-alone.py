#!/usr/bin/env python3
"""Checks that every C++ source of the checkout was compiled alone, as its own translation unit,
in one of the given build folders: a source compiled only inside a batch of sources (a unity
build) may use a name that only a neighbour of its batch gives, and then fails the README's build.
A source counts when the folder's compile database names it (not a batch file) and Ninja's log
shows its object built. Lists the sources that were not, and fails then; any other failure (a
folder without its log or database, git not answering) is said in one line,
"compiled-alone: FAILED: <reason>" (and written to the file PARDLE_STEP_REASON names, where set).
    scripts/compiled-alone.py [--except FOLDER]... BUILD...
(--except leaves out the sources under a folder of the checkout, for example one not built.)
Paths are compared as the file system resolves them: CMake writes the paths of the compile
database as it was given them (through a symbolic link, where the checkout was reached by one),
and Ninja's log names its outputs relative to the build folder.
"""
import json
import os
import subprocess
import sys


def fail(reason):
    print(f"compiled-alone: FAILED: {reason}", file=sys.stderr)
    # The test command shows it beside the step's figures (scripts/test.sh).
    if os.environ.get("PARDLE_STEP_REASON"):
        with open(os.environ["PARDLE_STEP_REASON"], "w") as file:
            file.write(reason + "\n")
    sys.exit(1)


def real(path, base):
    return os.path.realpath(os.path.join(base, path))


top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
listed = subprocess.run(["git", "ls-files", "-z", "*.cpp"], cwd=top, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if listed.returncode != 0:
    fail(f"git ls-files in {top} failed: {listed.stderr.decode(errors='replace').strip()}")
sources = {real(name, top) for name in listed.stdout.decode().split("\0") if name}
if not sources:
    fail(f"git lists no .cpp file in {top}")

arguments, excepted = sys.argv[1:], []
while len(arguments) >= 2 and arguments[0] == "--except":
    excepted.append(real(arguments[1], top) + os.sep)
    arguments = arguments[2:]
if not arguments or any(argument.startswith("-") for argument in arguments):
    print("usage: scripts/compiled-alone.py [--except FOLDER]... BUILD...", file=sys.stderr)
    sys.exit(2)
sources = {source for source in sources if not any(source.startswith(folder) for folder in excepted)}
alone = set()
for build in arguments:
    folder = os.path.realpath(build)
    built = set()
    try:
        with open(os.path.join(folder, ".ninja_log")) as log:
            for line in log:
                if not line.startswith("#"):
                    fields = line.rstrip("\n").split("\t")
                    if len(fields) >= 4:
                        built.add(real(fields[3], folder))
        with open(os.path.join(folder, "compile_commands.json")) as database:
            entries = json.load(database)
    except (OSError, ValueError) as error:
        fail(f"cannot read the build folder {build}: {error}")
    for entry in entries:
        directory = entry.get("directory", folder)
        words = entry["command"].split() if "command" in entry else entry["arguments"]
        if "-o" not in words:
            continue
        source = real(entry["file"], directory)
        if source in sources and real(words[words.index("-o") + 1], directory) in built:
            alone.add(source)

missing = sorted(os.path.relpath(source, top) for source in sources - alone)
print(f"compiled-alone: {len(sources) - len(missing)} of {len(sources)} sources were compiled alone "
      f"(in {', '.join(arguments)})")
if missing:
    print("compiled-alone: these were compiled only in a batch or not at all:\n  " + "\n  ".join(missing),
          file=sys.stderr)
    fail(f"{len(missing)} of {len(sources)} sources were not compiled alone, the first {missing[0]}")
