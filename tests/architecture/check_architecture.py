#!/usr/bin/env python3
"""Checks that the code's dependencies run one way.

  check_architecture.py includes SOURCE_DIR
      no file includes a header of a layer above its own (the table below);
      among them: nothing under ui/ includes app/, and the toolkit includes
      nothing of either window. The drawing handles (ui/toolkit/gdi.*) include
      nothing but the drawing core and the standard library.
  check_architecture.py dialect SOURCE_DIR
      the pixel library, trelvik-cli and their tests speak plain types: none
      of the window-facing handle names (HDC, HBITMAP, BOOL, POINT and the
      classic drawing calls) nor the window layer's colour names (COLORREF,
      CLR_INVALID, RGB()) appears in their code; they speak image::Rgb.
  check_architecture.py standalone SOURCE_DIR
      the drawing core (image/core) stands alone, so that it compiles
      unchanged for WebAssembly: it includes only itself and the C++ standard
      library, and of that nothing that assumes threads or a file system
      (<thread>, <mutex>, <filesystem>, <fstream>, ...); no thread_local.
  check_architecture.py cycles TARGETS_DOT
      the project's targets in `cmake --graphviz` output link in no cycle.
  check_architecture.py links TARGETS_DOT
      the drawing core and the drawing handles, with whatever of the project
      they link, link no library from outside the project; the shared test
      support of the pixel library's tests links no window code.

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
    ("image/web", ["image/codecs/", "image/analysis/", "image/memory/"],
     "the browser's build of the drawing core takes the core alone"),
    ("image/analysis", ["image/codecs/"], "codecs and analysis stand side by side"),
    ("cli", ["ui/", "app/"], "trelvik-cli needs no window"),
    ("cli/batch", ["cli/command_line/command.h", "cli/report/json_report.h", "cli/report/report_fields.h",
                   "cli/report/review_page.h", "cli/report/report_page_writer.h"],
     "an input's steps make its record; the command writes the report and page from the records"),
    ("cli/report", ["cli/command_line/command.h", "cli/batch/batch.h", "cli/batch/job.h"],
     "the report and page are written from records, never by running inputs"),
    ("cli/batch", ["cli/corrections/"], "corrections draw with the batch's steps; a batch knows nothing of them"),
    ("cli/report", ["cli/corrections/"], "corrections rewrite the report; the report knows nothing of them"),
    ("assets", ["ui/", "app/", "cli/", "image/"], "the embedded files depend on nothing"),
    ("tests/support", ["ui/", "app/", "cli/", "tests/ui/"], "the pixel library's tests link no window code"),
    ("tests/image", ["ui/", "app/", "cli/", "tests/ui/"], "the pixel library's tests link no window code"),
    ("tests/cli", ["ui/", "app/", "tests/ui/"], "trelvik-cli's tests need no window"),
]
# The drawing handles are plain C++ over the drawing core, a target of their
# own without Qt: (files, the only quoted include prefixes allowed, why).
ONLY_INCLUDE_RULES = [
    ("ui/toolkit/gdi.*", ["image/core/", "ui/toolkit/gdi.h", "ui/toolkit/colorref.h"],
     "the drawing handles stand on the drawing core alone"),
]
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')

# The names of the window-facing drawing handles, which live in
# ui/toolkit/gdi.h, and of the window layer's colours, which live in
# ui/toolkit/colorref.h and meet image::Rgb there: (folders, why). Code only;
# comments and strings may name them.
WINDOW_DIALECT = re.compile(r"\b(HDC|HBITMAP|BOOL|POINT|CreateCompatibleDC|SelectObject|DeleteDC|PlgBlt|hDC|"
                            r"COLORREF|CLR_INVALID|RGB|GetRValue|GetGValue|GetBValue)\b")
DIALECT_RULES = [
    (["image", "cli", "tests/support", "tests/image", "tests/cli"],
     "the handle and colour names belong to the windows' toolkit; the pixel library and its users speak surfaces, "
     "bool, Point and Rgb"),
]
# The drawing core compiles on its own for WebAssembly: standard headers only
# (a plain name, no folder, no ".h": <sys/mman.h>, <unistd.h> and outside
# libraries are none), and none of those that assume threads or files.
STANDALONE_FOLDER = "image/core"
THREAD_OR_FILE_HEADERS = {"thread", "mutex", "shared_mutex", "condition_variable", "future", "stop_token", "semaphore",
                          "latch", "barrier", "filesystem", "fstream"}
STANDARD_HEADER = re.compile(r"^[a-z_]+$")
THREAD_OR_FILE_CODE = re.compile(r"\b(thread_local|pthread_\w+|fopen|mmap|munmap|madvise)\b")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def sources(source_dir, pattern):
    """The C++ files under a folder, or matching a file pattern."""
    root = source_dir / pattern
    found = root.rglob("*") if root.is_dir() else source_dir.glob(pattern)
    return sorted(p for p in found if p.suffix in SOURCE_SUFFIXES)


def check_includes(source_dir):
    breaches = []
    for folder, forbidden, why in INCLUDE_RULES:
        for path in sources(source_dir, folder):
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if match and any(match.group(1).startswith(prefix) for prefix in forbidden):
                    where = path.relative_to(source_dir)
                    breaches.append(f'{where}:{number}: includes "{match.group(1)}" ({why})')
    for pattern, allowed, why in ONLY_INCLUDE_RULES:
        for path in sources(source_dir, pattern):
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                where = path.relative_to(source_dir)
                if (match := INCLUDE.match(line)) and not any(match.group(1).startswith(a) for a in allowed):
                    breaches.append(f'{where}:{number}: includes "{match.group(1)}" ({why})')
                elif (match := ANGLE_INCLUDE.match(line)) and match.group(1).startswith("Q"):
                    breaches.append(f"{where}:{number}: includes <{match.group(1)}> ({why})")
    # A file of the handles' name elsewhere would bring the handles back.
    for path in sources(source_dir, "image"):
        if path.stem == "gdi":
            breaches.append(f"{path.relative_to(source_dir)}: the drawing handles live in ui/toolkit/gdi.h")
    return breaches


COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    """The text with comments and string and character literals blanked,
    line breaks kept so that line numbers stay."""
    return COMMENT_OR_STRING.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def check_standalone(source_dir):
    breaches = []
    why = "the drawing core compiles alone for WebAssembly: itself and the standard library, no threads or files"
    for path in sources(source_dir, STANDALONE_FOLDER):
        where = path.relative_to(source_dir)
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            if (match := INCLUDE.match(line)) and not match.group(1).startswith(STANDALONE_FOLDER + "/"):
                breaches.append(f'{where}:{number}: includes "{match.group(1)}" ({why})')
            elif (match := ANGLE_INCLUDE.match(line)) and (not STANDARD_HEADER.match(match.group(1))
                                                           or match.group(1) in THREAD_OR_FILE_HEADERS):
                breaches.append(f"{where}:{number}: includes <{match.group(1)}> ({why})")
        for number, line in enumerate(code_only(text).splitlines(), 1):
            for match in THREAD_OR_FILE_CODE.finditer(line):
                breaches.append(f"{where}:{number}: uses {match.group(1)} ({why})")
    return breaches


def check_dialect(source_dir):
    breaches = []
    for folders, why in DIALECT_RULES:
        for folder in folders:
            for path in sources(source_dir, folder):
                code = code_only(path.read_text(encoding="utf-8", errors="replace"))
                for number, line in enumerate(code.splitlines(), 1):
                    for match in WINDOW_DIALECT.finditer(line):
                        where = path.relative_to(source_dir)
                        breaches.append(f"{where}:{number}: uses {match.group(1)} ({why})")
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


# (target, what neither it nor anything of the project it links may link, why);
# OUTSIDE stands for every library from outside the project. The window-side
# targets exist only where the windows are built (TRELVIK_UI).
OUTSIDE = "outside"
WINDOW_TARGETS = {"trelvik_gdi", "trelvik_toolkit", "trelvik_main_window", "trelvik_demo_window", "trelvik_lifecycle"}
LINK_RULES = [
    ("trelvik_image_core", OUTSIDE, "the drawing core is plain C++"),
    ("trelvik_gdi", OUTSIDE, "the drawing handles are plain C++ over the drawing core, without Qt"),
    ("trelvik_test_support", WINDOW_TARGETS, "the pixel library's tests link no window code"),
]
BUILT_WITH_THE_WINDOWS = {"trelvik_gdi"}


def check_links(dot_path):
    project, graph = read_graph(dot_path)
    breaches = []
    for start, forbidden, why in LINK_RULES:
        if start not in project:
            if start not in BUILT_WITH_THE_WINDOWS or "trelvik_toolkit" in project:
                breaches.append(f"no target {start} in {dot_path}")
            continue
        seen, todo = set(), [start]
        while todo:
            target = todo.pop()
            if target in seen:
                continue
            seen.add(target)
            for dep in sorted(graph.get(target, ())):
                if forbidden == OUTSIDE and dep not in project:
                    breaches.append(f"{target} (linked by {start}) links the outside library {dep} ({why})")
                elif forbidden != OUTSIDE and (dep in forbidden or dep.startswith("Qt")):
                    breaches.append(f"{target} (linked by {start}) links {dep} ({why})")
                elif dep in project:
                    todo.append(dep)
    return breaches


def main(argv):
    if len(argv) != 3 or argv[1] not in ("includes", "dialect", "standalone", "cycles", "links"):
        sys.exit(__doc__)
    command, argument = argv[1], argv[2]
    if command == "includes":
        breaches = check_includes(pathlib.Path(argument))
    elif command == "dialect":
        breaches = check_dialect(pathlib.Path(argument))
    elif command == "standalone":
        breaches = check_standalone(pathlib.Path(argument))
    elif command == "cycles":
        breaches = check_cycles(argument)
    else:
        breaches = check_links(argument)
    for breach in breaches:
        print(breach)
    print(f"{command}: {len(breaches)} breach(es)" if breaches else f"{command}: fine")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
