#!/usr/bin/env python3
"""The independent checks must fail through explicit checks (expect.py), never
through assert statements, which python -O and PYTHONOPTIMIZE remove.

Usage: check_no_assert.py TOOLS_FOLDER
"""
import ast
import os
import subprocess
import sys

folder = sys.argv[1]
found = []
for name in sorted(os.listdir(folder)):
    if not name.endswith(".py"):
        continue
    path = os.path.join(folder, name)
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    found += [f"{path}:{node.lineno}" for node in ast.walk(tree) if isinstance(node, ast.Assert)]
if found:
    print("assert statements, removed under python -O:", *found, sep="\n  ")
    sys.exit(1)

# A failed expect() still fails under -O.
probe = subprocess.run([sys.executable, "-O", "-c", "import expect; expect.expect(1 == 2, 'one is two')"],
                       cwd=folder, capture_output=True, text=True)
if probe.returncode == 0 or "one is two" not in probe.stderr:
    print("expect() did not fail under python -O:", probe.returncode, probe.stderr)
    sys.exit(1)
print(f"no assert statements in {folder}; expect() fails under -O")
