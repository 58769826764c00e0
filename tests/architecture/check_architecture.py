#!/usr/bin/env python3
"""Checks that the code's dependencies run one way.

  check_architecture.py includes SOURCE_DIR
      no file includes a header of a layer above its own (the table below);
      among them: nothing under ui/ includes app/, and the toolkit includes
      nothing of either window.
  check_architecture.py cycles TARGETS_DOT
      the project's targets in `cmake --graphviz` output link in no cycle.
  check_architecture.py core TARGETS_DOT
      the drawing core, and whatever of the project it links, links no
      library from outside the project.

Prints every breach found and exits 1 if there is any.
"""
import pathlib
import re
import sys

# (folder, include prefixes that no file under it may use, why)
INCLUDE_RULES = [
    ("ui", ["app/"], "app/ wires the windows; nothing under ui/ reaches back up"),
    ("ui/toolkit", ["ui/main_window/", "ui/demo_window/"], "the toolkit knows no window of this program"),
    ("ui/main_window", ["ui/demo_window/"], "only app/ knows both windows"),
    ("ui/demo_window", ["ui/main_window/"], "only app/ knows both windows"),
    ("image", ["ui/", "app/", "cli/", "assets/"], "the pixel library is under everything"),
    ("image/core", ["image/codecs/", "image/analysis/"], "the drawing core is under the codecs and the analysis"),
    ("image/codecs", ["image/analysis/"], "codecs and analysis stand side by side"),
    ("image/analysis", ["image/codecs/"], "codecs and analysis stand side by side"),
    ("cli", ["ui/", "app/"], "trelvik-cli needs no window"),
    ("assets", ["ui/", "app/", "cli/", "image/"], "the embedded files depend on nothing"),
]
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def check_includes(source_dir):
    breaches = []
    for folder, forbidden, why in INCLUDE_RULES:
        root = source_dir / folder
        for path in sorted(p for p in root.rglob("*") if p.suffix in SOURCE_SUFFIXES):
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if match and any(match.group(1).startswith(prefix) for prefix in forbidden):
                    where = path.relative_to(source_dir)
                    breaches.append(f'{where}:{number}: includes "{match.group(1)}" ({why})')
    return breaches


NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"\s*,\s*shape\s*=\s*(\w+)')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(dot_path):
    """Returns (names of the project's targets, {target: set of what it links}).

    Imported targets have a namespace (Qt6::Widgets); plain library names the
    build only passes to the linker are drawn as "unknown" (septagon). Both
    come from outside the project; every other node is one of its targets.
    """
    names, shapes, links = {}, {}, {}
    for line in pathlib.Path(dot_path).read_text(encoding="utf-8").splitlines():
        if match := NODE.match(line):
            names[match.group(1)] = match.group(2)
            shapes[match.group(1)] = match.group(3)
        elif match := EDGE.match(line):
            links.setdefault(match.group(1), set()).add(match.group(2))
    if not names:
        sys.exit(f"{dot_path}: no targets found; is it cmake --graphviz output?")
    project = {names[n] for n in names if "::" not in names[n] and shapes[n] != "septagon"}
    graph = {names[n]: {names[m] for m in links.get(n, ())} for n in names}
    return project, graph


def check_cycles(dot_path):
    project, graph = read_graph(dot_path)
    inner = {t: sorted(d for d in graph[t] if d in project) for t in sorted(project)}
    # Tarjan's strongly connected components: every component of more than
    # one target is a cycle. A target cannot link itself; the graph draws an
    # edge to itself where a test's post-build step (test discovery) runs it.
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []

    def visit(target):
        index[target] = low[target] = len(index)
        stack.append(target)
        on_stack.add(target)
        for dep in inner[target]:
            if dep not in index:
                visit(dep)
                low[target] = min(low[target], low[dep])
            elif dep in on_stack:
                low[target] = min(low[target], index[dep])
        if low[target] == index[target]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == target:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    sys.setrecursionlimit(10000)
    for target in inner:
        if target not in index:
            visit(target)
    breaches = []
    for component in cycles:
        edges = [f"{a} -> {b}" for a in component for b in inner[a] if b in component]
        breaches.append("targets linking each other in a cycle: " + ", ".join(edges))
    return breaches


def check_core(dot_path, core="trelvik_image_core"):
    project, graph = read_graph(dot_path)
    if core not in project:
        return [f"no target {core} in {dot_path}"]
    breaches, seen, todo = [], set(), [core]
    while todo:
        target = todo.pop()
        if target in seen:
            continue
        seen.add(target)
        for dep in sorted(graph.get(target, ())):
            if dep in project:
                todo.append(dep)
            else:
                breaches.append(f"{target} (linked by {core}) links the outside library {dep}")
    return breaches


def main(argv):
    if len(argv) != 3 or argv[1] not in ("includes", "cycles", "core"):
        sys.exit(__doc__)
    command, argument = argv[1], argv[2]
    if command == "includes":
        breaches = check_includes(pathlib.Path(argument))
    elif command == "cycles":
        breaches = check_cycles(argument)
    else:
        breaches = check_core(argument)
    for breach in breaches:
        print(breach)
    print(f"{command}: {len(breaches)} breach(es)" if breaches else f"{command}: fine")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
