#!/usr/bin/env python3
"""Fails when the host framework's include graph stops flowing one way.

Each folder of host/ is a group; a group may include its own files and those of the groups
listed before it, never one listed after it. Only the scripting group knows the scripted user,
and nothing in host/ includes a platform, a driver or the dialog library above it."""
import pathlib
import re
import sys

# Lowest first.
ORDER = ["base", "text", "objects", "platform", "graphics", "formfiles", "data", "controls",
         "dialogs", "system", "printing", "design", "scripting"]
RANK = {group: rank for rank, group in enumerate(ORDER)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

root = pathlib.Path(__file__).resolve().parent.parent / "host"
faults = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(root)
    if len(rel.parts) != 2 or rel.parts[0] not in RANK:
        faults.append(f"host/{rel}: not in one of the groups {', '.join(ORDER)}")
        continue
    group = rel.parts[0]
    for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
        parts = target.split("/")
        if parts[0] != "host":
            faults.append(f"host/{rel}: includes {target}, which lies above the host framework")
        elif len(parts) != 3 or parts[1] not in RANK:
            faults.append(f"host/{rel}: includes {target}, which is in no group")
        elif RANK[parts[1]] > RANK[group]:
            faults.append(f"host/{rel}: includes {target} ({parts[1]} is above {group})")
        elif parts[2].startswith("ScriptedUser") and group != "scripting":
            faults.append(f"host/{rel}: includes the scripted user outside the scripting group")

for fault in faults:
    print(fault)
if faults:
    print(f"check-layers: {len(faults)} include(s) against the order {' < '.join(ORDER)}")
    sys.exit(1)
