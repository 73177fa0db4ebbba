#!/usr/bin/env python3
# The structure drawing of the tree: reads the #include lines of cpp/,
# toolkit/ and host/, checks that the layers point one way (preprocessor ->
# toolkit -> host) and that no files include each other in a cycle, and
# writes doc/structure.md (a Mermaid graph of modules and a table of files).
# Usage: structure.py [--check]   (--check: fail when the drawing is stale)
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = ["cpp", "toolkit", "host"]  # each may include only itself and later ones
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    for layer in LAYERS:
        for folder, _, names in os.walk(os.path.join(ROOT, layer)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    path = os.path.relpath(os.path.join(folder, name), ROOT)
                    yield path.replace(os.sep, "/")


def module(path):
    # cpp/screen.cpp -> cpp; toolkit/lex/lex.h -> toolkit/lex; host/host.h -> host
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "toolkit" else parts[0]


def layer(path):
    return LAYERS.index(path.split("/")[0])


def main():
    files = sorted(sources())
    edges = {}
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8") as text:
            edges[f] = [i for i in INCLUDE.findall(text.read()) if i.split("/")[0] in LAYERS]
    problems = []
    for f, targets in edges.items():
        for t in targets:
            if t not in edges:
                problems.append(f"{f} includes {t}, which is not in the tree")
            elif layer(t) < layer(f):
                problems.append(f"{f} includes {t}: an arrow back up a layer")
    # Cycles of files: depth-first search over the include graph.
    state = {}

    def visit(f, trail):
        state[f] = 1
        for t in edges.get(f, []):
            if state.get(t) == 1:
                problems.append("cycle: " + " -> ".join(trail[trail.index(t):] + [t]))
            elif t in edges and t not in state:
                visit(t, trail + [t])
        state[f] = 2

    for f in files:
        if f not in state:
            visit(f, [f])

    modules = {}
    for f, targets in edges.items():
        for t in targets:
            if module(t) != module(f):
                modules.setdefault(module(f), set()).add(module(t))
    out = ["# Structure of the tree", "",
           "Made by `doc/structure.py` from the `#include` lines; a test checks that it is",
           "current, that every arrow runs down the layers (preprocessor, toolkit, host)",
           "and that no files include each other in a cycle. Calls follow the same",
           "arrows: the three layers are static libraries linked as a line, so a call",
           "back up would not link.", "", "```mermaid", "flowchart TD"]
    for name in LAYERS:
        out.append(f"  subgraph {name}")
        for m in sorted({module(f) for f in files if f.startswith(name + "/")}):
            out.append(f"    {m.replace('/', '_')}[\"{m}\"]")
        out.append("  end")
    for m in sorted(modules):
        for t in sorted(modules[m]):
            out.append(f"  {m.replace('/', '_')} --> {t.replace('/', '_')}")
    out += ["```", "", "| file | includes (inside the tree) |", "|---|---|"]
    for f in files:
        out.append(f"| `{f}` | {', '.join('`' + t + '`' for t in edges[f]) or '-'} |")
    drawing = "\n".join(out) + "\n"
    target = os.path.join(ROOT, "doc", "structure.md")
    if problems:
        print("\n".join(problems))
        return 1
    if "--check" in sys.argv[1:]:
        with open(target, encoding="utf-8") as current:
            if current.read() != drawing:
                print("doc/structure.md is stale: run doc/structure.py")
                return 1
        print(f"{len(files)} files, layers one way, no cycle")
        return 0
    with open(target, "w", encoding="utf-8") as written:
        written.write(drawing)
    return 0


if __name__ == "__main__":
    sys.exit(main())
