#!/usr/bin/env python3
"""Prints the texts of the rules catalog that people read (each rule's title, explanations,
removal instructions and side effects, each group's title) as a C++ source of QT_TRANSLATE_NOOP
lines in the context "Rules", for lupdate to put into the catalog beside the programs' texts.
The program translates them where it shows them (support::translated("Rules", text)).
    scripts/rule-texts.py CATALOG_FOLDER > RuleTexts.cpp
"""
import glob
import json
import os
import sys


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "rules-catalog"
    texts = []
    for path in sorted(glob.glob(os.path.join(folder, "rules", "*.json"))):
        with open(path, encoding="utf-8") as file:
            rule = json.load(file)
        texts.append(rule.get("title"))
        texts.extend((rule.get("explanation") or {}).get(key) for key in ("short", "long"))
        texts.append((rule.get("removal") or {}).get("instructions"))
        texts.append(rule.get("sideEffects"))
    groups = os.path.join(folder, "groups.json")
    if os.path.exists(groups):
        with open(groups, encoding="utf-8") as file:
            texts.extend(group.get("title") for group in json.load(file).get("groups", []))
    print("// The texts of the rules catalog, for lupdate; made by scripts/rule-texts.py.")
    seen = set()
    for text in texts:
        if not text or text in seen:
            continue
        seen.add(text)
        print(f'QT_TRANSLATE_NOOP("Rules", {quoted(text)});')


if __name__ == "__main__":
    main()
