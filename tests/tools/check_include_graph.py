#!/usr/bin/env python3
"""The include graph of the sources holds no circle and runs only downwards.

Reads every `#include "..."` of core/, gui/ and cli/, resolved as the build
resolves it (the including file's folder first, then the target's include
folders: core/ for the core and the command line, gui/ then core/ for the
windows). A file and its header count as one unit. Fails on
  - a circle of units inside core/ or gui/,
  - a circle of folders inside gui/,
  - a core include against the order of the core's folders (README, Layout),
    or a core folder that has no place in that order.
Before the tree it checks itself on a small made-up tree holding one of each.

Usage: check_include_graph.py SOURCE_ROOT
"""
import os
import re
import sys
import tempfile
from collections import defaultdict

BASE = ["common", "recording", "signal"]
# Each core folder and the folders it may include from.
MAY_USE = {
    "common": [],
    "recording": ["common"],
    "signal": ["common", "recording"],
    "acquisition": BASE,
    "simulation": BASE + ["acquisition"],
    "comedi": BASE + ["acquisition"],
    "scoring": BASE,
    "deprivation": BASE + ["acquisition"],
    "summaries": BASE + ["scoring"],
    "exports": BASE + ["scoring"],
    "analyses": BASE + ["scoring", "summaries"],
}
SEARCH = {"core": ["core"], "gui": ["gui", "core"], "cli": ["core"]}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_graph(root):
    """file -> {included file: line}, every path relative to root."""
    edges = defaultdict(dict)
    for top in SEARCH:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                edges[path]
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        places = [os.path.dirname(path)] + SEARCH[top]
                        for place in places:
                            target = os.path.normpath(os.path.join(place, m.group(1)))
                            if os.path.isfile(os.path.join(root, target)):
                                edges[path][target] = f"{path}:{number}"
                                break
    return edges


def circles(adjacency):
    """The strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    for start in sorted(adjacency):
        if start in index:
            continue
        work = [(start, iter(sorted(adjacency[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(adjacency.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def faults(root):
    edges = read_graph(root)
    out = []
    units, unit_lines = defaultdict(set), defaultdict(list)
    folders, folder_lines = defaultdict(set), defaultdict(list)
    for source, targets in edges.items():
        for target, where in targets.items():
            a, b = os.path.splitext(source)[0], os.path.splitext(target)[0]
            if a != b and a.split("/")[0] == b.split("/")[0] and a.split("/")[0] in ("core", "gui"):
                units[a].add(b)
                unit_lines[a, b].append(where)
            fa, fb = os.path.dirname(source), os.path.dirname(target)
            if fa != fb and source.startswith("gui/") and target.startswith("gui/"):
                folders[fa].add(fb)
                folder_lines[fa, fb].append(where)
            if source.startswith("core/") and target.startswith("core/"):
                sa, sb = source.split("/")[1], target.split("/")[1]
                if sa not in MAY_USE:
                    out.append(f"core/{sa}/ has no place in the order of the core's folders")
                elif sa != sb and sb not in MAY_USE[sa]:
                    out.append(f"{where}: core/{sa}/ includes {target}, against the order of the core's folders")
    for kind, graph, lines in (("files", units, unit_lines), ("gui folders", folders, folder_lines)):
        for component in circles(graph):
            inner = [w for a in component for b in sorted(graph[a]) if b in component for w in lines[a, b]]
            out.append(f"a circle of {kind}: {' '.join(component)}\n    " + "\n    ".join(inner))
    return sorted(set(out))


def self_check():
    made_up = {
        "core/common/A.h": '#include "common/B.h"\n',
        "core/common/B.h": "",
        "core/common/B.cpp": '#include "common/B.h"\n#include "common/A.h"\n',
        "core/scoring/S.h": '#include "analyses/F.h"\n',
        "core/analyses/F.h": '#include "scoring/S.h"\n',
        "gui/x/W.cpp": '#include "y/V.h"\n',
        "gui/y/V.cpp": '#include "x/W.h"\n',
        "gui/x/W.h": "",
        "gui/y/V.h": "",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in made_up.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = faults(root)
    wanted = ["a circle of files: core/common/A core/common/B",
              "a circle of files: core/analyses/F core/scoring/S",
              "a circle of files: gui/x/W gui/y/V",
              "a circle of gui folders: gui/x gui/y",
              "core/scoring/S.h:1: core/scoring/ includes core/analyses/F.h, against"]
    missing = [w for w in wanted if not any(f.startswith(w) for f in found)]
    if missing or len(found) != len(wanted):
        print("the check misses what it is made for:", *missing, "found:", *found, sep="\n  ")
        sys.exit(1)


self_check()
found = faults(sys.argv[1])
if found:
    print(*found, sep="\n")
    sys.exit(1)
print("no include circle in core/ or gui/; every core include follows the order of the core's folders")
