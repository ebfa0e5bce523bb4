#!/usr/bin/env python3
"""Checks that every C++ source of the checkout was compiled alone, as its own translation unit,
in one of the given build folders: a source compiled only inside a batch of sources (a unity
build) may use a name that only a neighbour of its batch gives, and then fails the README's build.
A source counts when the folder's compile database names it (not a batch file) and Ninja's log
shows its object built. Lists the sources that were not, and fails then.
    scripts/compiled-alone.py [--except FOLDER]... BUILD...
(--except leaves out the sources under a folder of the checkout, for example one not built.)
"""
import json
import os
import subprocess
import sys

top = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
tracked = subprocess.run(["git", "ls-files", "-z", "*.cpp"], cwd=top, check=True, stdout=subprocess.PIPE).stdout
sources = {os.path.realpath(os.path.join(top, name)) for name in tracked.decode().split("\0") if name}

arguments, excepted = sys.argv[1:], []
while len(arguments) >= 2 and arguments[0] == "--except":
    excepted.append(os.path.realpath(os.path.join(top, arguments[1])) + os.sep)
    arguments = arguments[2:]
sources = {source for source in sources if not any(source.startswith(folder) for folder in excepted)}
alone = set()
for build in arguments:
    build = os.path.realpath(build)
    built = set()
    with open(os.path.join(build, ".ninja_log")) as log:
        for line in log:
            if not line.startswith("#"):
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 4:
                    built.add(os.path.normpath(os.path.join(build, fields[3])))
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        words = entry["command"].split() if "command" in entry else entry["arguments"]
        if "-o" not in words:
            continue
        output = os.path.normpath(os.path.join(entry["directory"], words[words.index("-o") + 1]))
        if source in sources and output in built:
            alone.add(source)

missing = sorted(os.path.relpath(source, top) for source in sources - alone)
print(f"compiled-alone: {len(sources) - len(missing)} of {len(sources)} sources were compiled alone "
      f"(in {', '.join(arguments)})")
if missing:
    print("compiled-alone: these were compiled only in a batch or not at all:\n  " + "\n  ".join(missing),
          file=sys.stderr)
    sys.exit(1)
