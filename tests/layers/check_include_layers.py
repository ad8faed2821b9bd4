#!/usr/bin/env python3
"""Checks the source tree's include lines against its layers.

Layers point down: platform <- foundation <- engine <- model <- app, plugins,
tools. Inside foundation, windows (alerts and window bases) and samplefiles
each stand on utilities and not on each other, and the engine takes only the
utilities (it shows no alert and reads no sample file). A file may include files of
its own layer and of the layers its row of ALLOWED names; tests, fuzz targets
and benchmarks may include anything. Each
quoted include is resolved as the compiler does (beside the including file,
then from the top of the tree); includes that name no file of the tree (the
system's and libraries' headers) are not checked.

Then no file may include itself round a loop of includes (a.h includes b.h,
which includes a.h): include guards hide such a loop from the compiler, and
whichever header is read first sees the other one incomplete.

usage: check_include_layers.py [TREE]   (default: the tree this file is in)
Prints each offending include as FILE:LINE: text, and each cycle; exits 1 if
there is any.
"""
import os
import re
import sys

FOUNDATION = {"foundation/utilities", "foundation/windows", "foundation/samplefiles"}
BELOW_ENGINE = {"platform"} | FOUNDATION
ALLOWED = {
    "platform": {"platform"},
    "foundation/utilities": {"platform", "foundation/utilities"},
    "foundation/windows": {"platform", "foundation/utilities", "foundation/windows"},
    "foundation/samplefiles": {"platform", "foundation/utilities", "foundation/samplefiles"},
    "engine": {"platform", "foundation/utilities", "engine"},
    "model": BELOW_ENGINE | {"engine", "model"},
    "app": BELOW_ENGINE | {"engine", "model", "app"},
    "plugins": BELOW_ENGINE | {"engine", "model", "plugins"},
    "tools": BELOW_ENGINE | {"engine", "model", "tools"},
}
ANYTHING = {"tests", "fuzz", "bench"}

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(tree):
    for top in sorted(os.listdir(tree)):
        path = os.path.join(tree, top)
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(path):
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), tree)


def resolve(tree, including, name):
    """The tree-relative path a quoted include names, or None outside the tree."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(tree, candidate)):
            return candidate
    return None


def layer_of(path):
    """The path's top folder; foundation's layers are its sub-folders."""
    parts = path.split(os.sep)
    return os.sep.join(parts[:2]) if parts[0] == "foundation" and len(parts) > 2 else parts[0]


def includes(tree, files):
    """(file, line number, line text, included file) for each quoted include of the tree."""
    for f in files:
        with open(os.path.join(tree, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if m:
                    target = resolve(tree, f, m.group(1))
                    if target is not None:
                        yield f, number, line.strip(), target


def layer_faults(edges):
    faults = []
    for f, number, text, target in edges:
        source_layer, target_layer = layer_of(f), layer_of(target)
        if source_layer in ANYTHING or target_layer in ALLOWED.get(source_layer, set()):
            continue
        if source_layer not in ALLOWED:
            faults.append(f"{f}:{number}: {text}  (folder '{source_layer}' is in no layer)")
        else:
            faults.append(f"{f}:{number}: {text}  ({source_layer} may not include {target_layer})")
    return faults


def cycles(edges):
    """One loop of includes through each set of files that reach one another."""
    graph = {}
    for f, _, _, target in edges:
        graph.setdefault(f, set()).add(target)
        graph.setdefault(target, set())
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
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
                if len(component) > 1 or node in graph[node]:
                    found.append(loop_through(graph, set(component)))
    return found


def loop_through(graph, members):
    """One loop inside a strongly connected set, as a list of files."""
    start = min(members)
    previous, frontier = {start: None}, [start]
    while frontier:
        following = []
        for node in frontier:
            for child in sorted(graph[node] & members):
                if child == start:
                    path = [node]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    return list(reversed(path)) + [start]
                if child not in previous:
                    previous[child] = node
                    following.append(child)
        frontier = following
    return [start]


def main():
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    edges = list(includes(tree, list(source_files(tree))))
    faults = layer_faults(edges)
    faults += ["include cycle: " + " -> ".join(loop) for loop in cycles(edges)]
    for fault in faults:
        print(fault)
    print(f"{len(edges)} includes checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
