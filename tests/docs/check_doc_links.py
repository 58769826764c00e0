#!/usr/bin/env python3
"""Every relative link of the documentation leads somewhere.

  check_doc_links.py ROOT        checks README.md and docs/*.md under ROOT
  check_doc_links.py FILE...     checks the Markdown files named

A link `[text](path)`, `[text](path#anchor)`, `[text](#anchor)` or an image
`![alt](path)` must name a file or folder that exists, relative to the page
that holds it, and an anchor must be one of the headings of the page it
points into, spelt as GitHub spells them (lower case, punctuation dropped,
spaces as hyphens, a repeated heading with -1, -2, ...). Links with a scheme
(https:, mailto:) are left alone: the check needs no network. Code blocks
and code spans are skipped, since what they show is not a link.

Exit status 0 when every link holds, 1 with one line per broken link.
"""

import pathlib
import re
import sys
import urllib.parse

FENCE = re.compile(r"^\s{0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(?P<title>.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
# [text](target) and ![alt](target); the text may hold one level of brackets
# (a link around an image), the target may be <...> or carry a "title".
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(?P<target><[^>]*>|[^\s)]+)(?:\s+\"[^\"]*\")?\s*\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """(line number, line) of the lines outside fenced code blocks."""
    fence = None
    for number, line in enumerate(text.split("\n"), start=1):
        opening = FENCE.match(line)
        if fence is None and opening:
            fence = opening.group(1)
            continue
        if fence is not None:
            if line.strip().startswith(fence[0] * len(fence)) and set(line.strip()) == {fence[0]}:
                fence = None
            continue
        yield number, line


def slug(title):
    """A heading's anchor as GitHub makes it."""
    title = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", title)  # a link in a heading counts by its text
    title = title.lower().replace("`", "")
    title = re.sub(r"[^\w\- ]", "", title)
    return title.replace(" ", "-")


def anchors(text):
    """Every anchor the headings of a page make."""
    seen = {}
    result = set()
    for _, line in prose_lines(text):
        heading = HEADING.match(line)
        if not heading:
            continue
        base = slug(heading["title"])
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def links(text):
    """(line number, target) of each link outside code."""
    for number, line in prose_lines(text):
        for match in LINK.finditer(CODE_SPAN.sub("", line)):
            yield number, match["target"].strip("<>")


def broken_links(page, read=lambda path: path.read_text(encoding="utf-8")):
    """A line per link of `page` that leads nowhere."""
    problems = []
    text = read(page)
    for number, target in links(text):
        if SCHEME.match(target):
            continue
        path_part, _, fragment = target.partition("#")
        where = f"{page}:{number}: {target}"
        destination = (page.parent / urllib.parse.unquote(path_part)) if path_part else page
        if not destination.exists():
            problems.append(f"{where}: no such file")
            continue
        if not fragment:
            continue
        if destination.is_dir() or destination.suffix.lower() != ".md":
            problems.append(f"{where}: an anchor into a page that is not Markdown")
        elif urllib.parse.unquote(fragment) not in anchors(read(destination)):
            problems.append(f"{where}: no heading makes the anchor #{fragment}")
    return problems


def pages(arguments):
    if len(arguments) == 1 and pathlib.Path(arguments[0]).is_dir():
        root = pathlib.Path(arguments[0])
        return [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    return [pathlib.Path(argument) for argument in arguments]


def main(arguments):
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    checked = pages(arguments)
    problems = [problem for page in checked for problem in broken_links(page)]
    for problem in problems:
        print(problem)
    count = sum(1 for page in checked for _ in links(page.read_text(encoding="utf-8")))
    print(f"{len(checked)} pages, {count} links, {len(problems)} broken", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
