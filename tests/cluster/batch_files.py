"""What a batch leaves behind, read for the cluster tests: the photos of a
run's folder, its parts, its outputs, its reports and its review page."""

import html.parser
import json
import pathlib
import re
import shutil

# The photos of the tests, copied under names that fix their order: 16 that
# work and one damaged, last (so in part 1 of 4).
GOOD = ["astronaut.png", "camera.png", "chelsea.png", "chelsea_cmyk.jpg", "vice-president-portrait.jpg"]
DAMAGED = "corrupt.jpg"


def make_photos(data_dir, folder, count=16):
    """Copies `count` photos and the damaged one into folder/photos; their paths as the runs see them."""
    photos = folder / "photos"
    photos.mkdir(parents=True)
    names = [f"p{i + 1:02d}-{GOOD[i % len(GOOD)]}" for i in range(count)] + [f"p{count + 1:02d}-{DAMAGED}"]
    for name in names:
        shutil.copyfile(data_dir / name.split("-", 1)[1], photos / name)
    return [f"photos/{name}" for name in names]


def part(inputs, k, parts):
    """The inputs of --shard k/parts: sorted by path, every parts-th from the k-th on."""
    return sorted(inputs)[k - 1::parts]


def outputs_of(folder, photo):
    stem = pathlib.PurePath(photo).stem
    return [folder / "out" / f"{stem}.{side}.png" for side in ("left", "right")]


def done(folder, photo):
    """Whether every output of the photo is there (outputs appear only by rename, so whole)."""
    return all(path.is_file() for path in outputs_of(folder, photo))


def tree(folder):
    """{path below folder: bytes} of every file below it."""
    return {str(path.relative_to(folder)): path.read_bytes() for path in sorted(folder.rglob("*")) if path.is_file()}


def records(folder, reports):
    """{input: record} of the reports (paths below folder); an input twice is an error."""
    found = {}
    for report in reports:
        for record in json.loads((folder / report).read_text())["records"]:
            if record["file"] in found:
                raise AssertionError(f"{record['file']} is in two reports")
            found[record["file"]] = record
    return found


def without_page_names(record):
    """The record with the name of the page its small pictures belong to taken out."""
    record = dict(record)
    if isinstance(record.get("thumbnails"), dict):
        record["thumbnails"] = {kind: re.sub(r"^pages/[^/]*_thumbs/", "pages/PAGE_thumbs/", path)
                                for kind, path in record["thumbnails"].items()}
    return record


def thumbnail_bytes(folder, record):
    thumbs = record.get("thumbnails") or {}
    return {kind: (folder / path).read_bytes() for kind, path in sorted(thumbs.items())}


class _Rows(html.parser.HTMLParser):
    """The review page's cards (article elements with data-i, one per face): their classes and text."""

    def __init__(self):
        super().__init__()
        self.rows = []
        self._depth = 0

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if self._depth == 0 and tag == "article" and "data-i" in attributes:
            self.rows.append({"classes": (attributes.get("class") or "").split(), "text": ""})
            self._depth = 1
        elif self._depth and tag == "article":
            self._depth += 1

    def handle_endtag(self, tag):
        if self._depth and tag == "article":
            self._depth -= 1

    def handle_data(self, data):
        if self._depth:
            self.rows[-1]["text"] += data


def page_rows(page):
    parser = _Rows()
    parser.feed(page.read_text())
    return parser.rows
