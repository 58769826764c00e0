#!/usr/bin/env python3
"""Keeps the documentation's example files and its code blocks equal.

A code block of README.md or of a page of docs/ that shows a file of the
repository is announced by a marker line right above its opening fence (the
path from the repository's top, whichever page holds the block):

    <!-- example: packaging/cluster/trelvik-array.sbatch -->
    ```sh
    ...the file, exactly...
    ```

  readme_examples.py [PAGE...]           rewrites each marked block from its file
  readme_examples.py --check [PAGE...]   changes nothing; exit status 1 and the
                                         differences when a block and its file differ
  --expect FILE                          (repeatable) FILE must be shown by a page

Without PAGE: README.md and docs/*.md. The files are the ones the tests run,
so the documentation shows what was tested.
"""

import argparse
import difflib
import pathlib
import re
import sys

MARKER = re.compile(r"^<!-- example: (?P<path>\S+) -->$")
FENCE = re.compile(r"^(?P<fence>`{3,})(?P<lang>[\w+-]*)$")


class ReadmeError(Exception):
    pass


def example_blocks(lines):
    """(path, first body line, line after the body) of each marked block."""
    blocks = []
    for number, line in enumerate(lines):
        marker = MARKER.match(line)
        if not marker:
            continue
        opening = FENCE.match(lines[number + 1]) if number + 1 < len(lines) else None
        if not opening:
            raise ReadmeError(f"line {number + 1}: the marker is not followed by a code fence")
        closing = next(
            (end for end in range(number + 2, len(lines)) if lines[end] == opening["fence"]), None
        )
        if closing is None:
            raise ReadmeError(f"line {number + 2}: the code block is never closed")
        blocks.append((marker["path"], number + 2, closing))
    return blocks


def file_lines(root, path):
    target = root / path
    if not target.is_file():
        raise ReadmeError(f"{path}: no such file in the repository")
    text = target.read_text(encoding="utf-8")
    if not text.endswith("\n"):
        raise ReadmeError(f"{path}: the last line has no newline")
    lines = text[:-1].split("\n")
    if any(line.startswith("```") for line in lines):
        raise ReadmeError(f"{path}: a line starts with ``` and would close the code block")
    return lines


def synced(root, page):
    """The page's lines with every marked block taken from its file, and the paths."""
    lines = page.read_text(encoding="utf-8").split("\n")
    try:
        blocks = example_blocks(lines)
    except ReadmeError as error:
        raise ReadmeError(f"{page}: {error}") from None
    # From the last block up, so that the earlier blocks' line numbers hold.
    for path, begin, end in reversed(blocks):
        lines[begin:end] = file_lines(root, path)
    return lines, [path for path, _, _ in blocks]


def sync_page(root, page, check):
    """0 when the page is up to date (or, without check, made so), 1 when it differs."""
    new_lines, paths = synced(root, page)
    old_lines = page.read_text(encoding="utf-8").split("\n")
    if new_lines == old_lines:
        if paths:
            print(f"{page}: up to date with {', '.join(paths)}")
        return 0, paths
    if check:
        name = str(page.relative_to(root)) if page.is_relative_to(root) else str(page)
        diff = difflib.unified_diff(old_lines, new_lines, name, f"{name} from the files", lineterm="")
        print("\n".join(diff))
        print(f"{page} differs from its example files; run scripts/readme_examples.py", file=sys.stderr)
        return 1, paths
    page.write_text("\n".join(new_lines), encoding="utf-8")
    print(f"{page}: rewrote the blocks of {', '.join(paths)}")
    return 0, paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing, report differences")
    parser.add_argument("--expect", action="append", default=[], metavar="FILE",
                        help="a file (from the repository's top) that some page must show")
    parser.add_argument("pages", nargs="*", type=pathlib.Path)
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    pages = args.pages or [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    status, shown = 0, []
    try:
        for page in pages:
            page_status, paths = sync_page(root, page.resolve(), args.check)
            status = max(status, page_status)
            shown += paths
    except (ReadmeError, OSError) as error:
        print(f"readme_examples: {error}", file=sys.stderr)
        return 2
    if not shown:
        print(f"readme_examples: no example markers in {', '.join(map(str, pages))}", file=sys.stderr)
        return 2
    for missing in (path for path in args.expect if path not in shown):
        print(f"readme_examples: no page shows {missing}", file=sys.stderr)
        status = 2
    return status


if __name__ == "__main__":
    sys.exit(main())
