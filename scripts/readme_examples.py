#!/usr/bin/env python3
"""Keeps README's example files and its code blocks equal.

A code block of README.md that shows a file of the repository is announced
by a marker line right above its opening fence:

    <!-- example: packaging/cluster/trelvik-array.sbatch -->
    ```sh
    ...the file, exactly...
    ```

  readme_examples.py [README]           rewrites each marked block from its file
  readme_examples.py --check [README]   changes nothing; exit status 1 and the
                                        differences when a block and its file differ

The files are the ones the tests run, so the README shows what was tested.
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


def synced(readme):
    """README's lines with every marked block taken from its file, and the paths."""
    root = readme.resolve().parent
    lines = readme.read_text(encoding="utf-8").split("\n")
    blocks = example_blocks(lines)
    if not blocks:
        raise ReadmeError(f"{readme}: no example markers")
    # From the last block up, so that the earlier blocks' line numbers hold.
    for path, begin, end in reversed(blocks):
        lines[begin:end] = file_lines(root, path)
    return lines, [path for path, _, _ in blocks]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="change nothing, report differences")
    default = pathlib.Path(__file__).resolve().parent.parent / "README.md"
    parser.add_argument("readme", nargs="?", type=pathlib.Path, default=default)
    args = parser.parse_args()
    try:
        new_lines, paths = synced(args.readme)
    except (ReadmeError, OSError) as error:
        print(f"readme_examples: {error}", file=sys.stderr)
        return 2
    old_lines = args.readme.read_text(encoding="utf-8").split("\n")
    if new_lines == old_lines:
        print(f"{args.readme}: up to date with {', '.join(paths)}")
        return 0
    if args.check:
        diff = difflib.unified_diff(old_lines, new_lines, "README.md", "README.md from the files", lineterm="")
        print("\n".join(diff))
        print(f"{args.readme} differs from its example files; run scripts/readme_examples.py", file=sys.stderr)
        return 1
    args.readme.write_text("\n".join(new_lines), encoding="utf-8")
    print(f"{args.readme}: rewrote the blocks of {', '.join(paths)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
