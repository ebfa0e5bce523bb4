#!/usr/bin/env python3
"""Checks what scan-json.sh made: pardle-scan's output is one valid JSON object in strict UTF-8
(no raw control character in a string), its counts are the tree's, and its one issue is the
closed folder, whose exact bytes come back from pathBase64 (or from path, when they are UTF-8).
    check-scan-json.py OUT
"""
import base64
import json
import sys

out = sys.argv[1]
raw = open(out, "rb").read()
expected = json.load(open(out + ".expected"))
problems = []
try:
    scan = json.loads(raw.decode("utf-8"), strict=True)
except (UnicodeDecodeError, ValueError) as error:
    sys.exit(f"check-scan-json: {out} is not valid JSON in UTF-8: {error}\n{raw[:400]!r}")
if raw.count(b"\n") != 1 or not raw.endswith(b"\n"):
    problems.append("the output is not one line")
for key in ("entries", "directories", "files", "symlinks"):
    if scan.get(key) != expected[key]:
        problems.append(f"{key} is {scan.get(key)}, not {expected[key]}")
issues = scan.get("issueList", [])
if len(issues) != 1:
    problems.append(f"{len(issues)} issues, not the closed folder alone: {issues}")
else:
    issue = issues[0]
    exact = base64.b64decode(issue["pathBase64"]) if "pathBase64" in issue else issue["path"].encode()
    if exact.hex() != expected["issuePathHex"]:
        problems.append(f"the issue's path is {exact!r}, not {bytes.fromhex(expected['issuePathHex'])!r}")
    if "\ufffd" not in issue["path"]:
        problems.append(f"the issue's shown path does not mark the bytes that are not UTF-8: {issue['path']!r}")
if problems:
    sys.exit("check-scan-json: " + "; ".join(problems))
print("check-scan-json: pardle-scan --json gave valid JSON for the hostile names, with their exact bytes")
