#!/usr/bin/env python3
"""Each library builds with only the libraries its DEPS declare.

check-layers.py holds the includes to the declared DEPS; the compiler
cannot (every library sees the whole of src/). Nor can the linker: a static
library is never linked by itself, so a library could call into one it does
not declare for as long as every program linking it happens to link that
one too. This check reads the archives of a build instead. Every symbol a
library's objects leave undefined must be defined by the library itself, by
a library it reaches through its DEPS (directly or through theirs), or by no
library of the project at all (the system's and the dependencies' own). It
fails naming the library, the symbol and the library that defines it.

Usage: check-links.py --build DIR [--root DIR]
"""

import argparse
import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# nm's kinds of a symbol a member defines (weak and common ones too).
DEFINED = set("TDBRVWGSCiu")


def load_layer_check():
    spec = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "check-layers.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_symbols(archive):
    """(defined, undefined) symbol sets of a static library's members together."""
    out = subprocess.run(["nm", "-g", "-P", archive], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        # Members start with "archive[member]:"; symbol lines are "name kind [value size]".
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in DEFINED:
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out)) if len(out) == len(names) else {n: n for n in names}


def closure(name, graph):
    seen, todo = set(), [name]
    while todo:
        for dep in graph.get(todo.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def check(root, build):
    libraries = load_layer_check().read_libraries(root)
    graph, archives = {}, {}
    for folder, lib in libraries.items():
        if not lib.name.startswith("qm_"):
            continue
        graph[lib.name] = set(lib.deps)
        archive = os.path.join(build, folder, f"lib{lib.name}.a")
        if os.path.isfile(archive):
            archives[lib.name] = (archive, lib)
    if not archives:
        sys.exit(f"no library archive under {build}: build the tree first")

    symbols = {name: read_symbols(path) for name, (path, _) in archives.items()}
    definers = {}
    for name, (defined, _) in symbols.items():
        for symbol in defined:
            definers.setdefault(symbol, set()).add(name)

    findings = []
    for name in sorted(archives):
        reach = closure(name, graph)
        missing = {}
        for symbol in symbols[name][1]:
            owners = definers.get(symbol)
            if owners and not owners & reach:
                missing[symbol] = sorted(owners)
        names = demangle(sorted(missing))
        lib = archives[name][1]
        for symbol in sorted(missing):
            findings.append(f"{lib.lists}:{lib.line}: {name} uses {names[symbol]} from "
                            f"{', '.join(missing[symbol])}, which its DEPS do not reach")
    return findings, len(archives)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(HERE)))
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    findings, count = check(os.path.abspath(args.root), os.path.abspath(args.build))
    for finding in findings:
        print(finding)
    print(f"{len(findings)} finding(s) over {count} libraries")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
