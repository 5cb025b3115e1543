#!/usr/bin/env python3
"""Keeps the libraries below src/ in one direction.

The layer table is the fenced ```layers block of ARCHITECTURE.md: one layer
a line, bottom first, each with the folders it holds. Every folder below
src/ with a CMakeLists.txt is one library. The check fails, naming file and
line, when
  - a source includes a project header of a higher layer,
  - a library includes from a library it does not list in its DEPS, or
    lists one it includes nothing from (each library declares exactly what
    it uses, never relying on what its dependencies bring along),
  - the libraries' DEPS form a cycle,
  - a library's folder is in no layer.

Usage: check-layers.py [--root DIR] [--baseline FILE]
A baseline file lists known findings (their keys, as printed after "key:")
that are reported but do not fail the check.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LIBRARY = re.compile(r'\bqm_library\s*\(([^)]*)\)', re.S)
EXECUTABLE = re.compile(r'\badd_executable\s*\(\s*([\w-]+)')


class Finding:
    def __init__(self, where, message, key):
        self.where = where      # "path:line"
        self.message = message
        self.key = key          # the same finding without line numbers

    def __str__(self):
        return f"{self.where}: {self.message}"


def read_layers(root):
    """[(layer, [folders])] from the ```layers block, bottom first."""
    path = os.path.join(root, "ARCHITECTURE.md")
    layers = []
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.strip()
            if stripped == "```layers":
                inside = True
                continue
            if inside and stripped.startswith("```"):
                break
            if inside and stripped and not stripped.startswith("#"):
                name, *folders = stripped.split()
                if not folders:
                    sys.exit(f"ARCHITECTURE.md:{number}: layer {name} names no folder")
                layers.append((name, [x.rstrip("/") for x in folders]))
    if not layers:
        sys.exit("ARCHITECTURE.md: no ```layers block")
    return layers


def layer_of(folder, layers):
    """(rank, name) of the layer whose folder is the longest prefix of `folder`."""
    best = None
    for rank, (name, folders) in enumerate(layers):
        for prefix in folders:
            if folder == prefix or folder.startswith(prefix + "/"):
                if best is None or len(prefix) > best[0]:
                    best = (len(prefix), rank, name)
    return None if best is None else (best[1], best[2])


class Library:
    def __init__(self, folder, name, deps, line):
        self.folder = folder
        self.name = name
        self.deps = deps        # {qm_ name: line in CMakeLists.txt}
        self.line = line
        self.lists = os.path.join(folder, "CMakeLists.txt")


def read_libraries(root):
    """{folder: Library} for every src/ folder with a CMakeLists.txt."""
    libraries = {}
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, "src")):
        dirnames.sort()
        if "CMakeLists.txt" not in filenames:
            continue
        folder = os.path.relpath(dirpath, root)
        lists = os.path.join(dirpath, "CMakeLists.txt")
        with open(lists, encoding="utf-8") as f:
            text = f.read()
        match = LIBRARY.search(text)
        if match:
            words = re.sub(r"#[^\n]*", "", match.group(1)).split()
            name, deps, mode = words[0], {}, None
            after_name = text.find(name, match.start(1)) + len(name)
            for word in words[1:]:
                if word in ("DEPS", "SOURCES"):
                    mode = word
                elif mode == "DEPS" and word.startswith("qm_"):
                    at = re.compile(r"(?<![\w-])" + re.escape(word) + r"(?![\w-])").search(text, after_name).start()
                    deps[word] = text.count("\n", 0, at) + 1
            line = text.count("\n", 0, match.start()) + 1
            libraries[folder] = Library(folder, name, deps, line)
        else:
            exe = EXECUTABLE.search(text)
            name = exe.group(1) if exe else folder
            libraries[folder] = Library(folder, name, {}, 1)
    return libraries


def owner_folder(path, libraries):
    """The library folder a source belongs to: the nearest folder with a CMakeLists.txt."""
    folder = os.path.dirname(path)
    while folder and folder not in libraries:
        folder = os.path.dirname(folder)
    return folder


def find_cycles(graph):
    """Each elementary cycle found by a depth-first search, as a node list."""
    cycles, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for succ in sorted(graph.get(node, ())):
            if state.get(succ) == 1:
                cycles.append(stack[stack.index(succ):] + [succ])
            elif succ not in state:
                visit(succ)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def check(root):
    layers = read_layers(root)
    libraries = read_libraries(root)
    by_name = {lib.name: lib for lib in libraries.values()}
    findings = []

    for folder, lib in sorted(libraries.items()):
        if layer_of(folder, layers) is None:
            findings.append(Finding(f"{lib.lists}:1", f"{folder} is in no layer of ARCHITECTURE.md",
                                    f"no layer: {folder}"))

    used = {folder: {} for folder in libraries}  # folder -> {dep folder: "path:line"}
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, "src")):
        dirnames.sort()
        for filename in sorted(filenames):
            if not filename.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.relpath(os.path.join(dirpath, filename), root)
            own = owner_folder(path, libraries)
            own_layer = layer_of(own, layers)
            direct = os.path.dirname(path) == own  # compiled into the library itself
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, text in enumerate(lines, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                header = match.group(1)
                target = os.path.join("src", header)
                if not os.path.isfile(os.path.join(root, target)):
                    continue  # a neighbour by relative path, or outside the project
                other = owner_folder(target, libraries)
                if other == own:
                    continue
                where = f"{path}:{number}"
                other_layer = layer_of(other, layers)
                if own_layer and other_layer and other_layer[0] > own_layer[0]:
                    findings.append(Finding(
                        where, f'upward include "{header}": {own_layer[1]} ({own}) must not use '
                               f'{other_layer[1]} ({other})',
                        f"upward: {path} -> {header}"))
                if direct:
                    used[own].setdefault(other, where)

    for folder, lib in sorted(libraries.items()):
        if not lib.name.startswith("qm_"):
            continue
        for other, where in sorted(used[folder].items()):
            dep = libraries[other].name
            if dep not in lib.deps:
                findings.append(Finding(where, f"{lib.name} includes from {dep} but does not list it "
                                               f"in DEPS ({lib.lists}:{lib.line})",
                                        f"undeclared: {lib.name} -> {dep}"))
        included = {libraries[other].name for other in used[folder]}
        for dep, line in sorted(lib.deps.items()):
            if dep in by_name and dep not in included:
                findings.append(Finding(f"{lib.lists}:{line}", f"{lib.name} lists {dep} in DEPS but includes "
                                                               f"nothing from it",
                                        f"unused: {lib.name} -> {dep}"))

    graph = {lib.name: {d for d in lib.deps if d in by_name} for lib in libraries.values()}
    for cycle in find_cycles(graph):
        start = min(range(len(cycle) - 1), key=lambda i: cycle[i])
        ring = cycle[start:-1] + cycle[:start] + [cycle[start]]
        for a, b in zip(ring, ring[1:]):
            lib = by_name[a]
            where = used[lib.folder].get(by_name[b].folder) or f"{lib.lists}:{lib.deps[b]}"
            findings.append(Finding(where, f"cycle {' -> '.join(ring)}: {a} uses {b}",
                                    f"cycle: {' -> '.join(ring)} at {a} -> {b}"))
    return findings


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)))
    parser.add_argument("--baseline")
    args = parser.parse_args()

    known = set()
    if args.baseline:
        with open(args.baseline, encoding="utf-8") as f:
            known = {line.strip() for line in f if line.strip() and not line.startswith("#")}

    findings = check(os.path.abspath(args.root))
    failing = [f for f in findings if f.key not in known]
    for finding in findings:
        mark = "known " if finding.key in known else ""
        print(f"{mark}{finding}\n    key: {finding.key}")
    stale = known - {f.key for f in findings}
    for key in sorted(stale):
        print(f"baseline entry no longer found (remove it): {key}")
    print(f"{len(failing)} finding(s) failing, {len(findings) - len(failing)} known")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
