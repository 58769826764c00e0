#!/usr/bin/env python3
"""The review page in headless Chromium, timed on this machine:

- the editor's live redraw on a 1,000-px preview (of a 12-megapixel camera
  photo, bench/camera_photo.py): from each drag event (its timeStamp) to the
  frame after both results are painted, over a few hundred moves of the
  line; median and 95th percentile;
- a page of 2,000 faces (one real record's cards repeated, each its own
  input): from navigation to the load event and the script done, and how
  many pictures the browser fetched before and after a scroll (lazily);
- the preview's size, and so a 1,000-photo batch's previews.

    bench/review_page_bench.py CLI [--faces 2000] [--moves 300]

Prints one JSON line of figures. Targets: redraw median <= 16 ms, p95 <= 33
ms; 2,000-face page ready <= 2 s; 1,000 previews < 300 MB.
"""
import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "cli" / "browser"))
from devtools import Browser, Page  # noqa: E402

DATA = HERE.parent / "tests" / "cli" / "data"


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def batch(cli, work):
    photo = work / "photos" / "portrait.jpg"
    photo.parent.mkdir()
    subprocess.run([sys.executable, str(HERE / "camera_photo.py"), str(DATA / "astronaut.png"), str(photo),
                    "--megapixels", "12"], check=True, capture_output=True)
    subprocess.run([cli, "photos", "--auto", "--ext", "jpg", "-o", "out", "--report", "r.json", "--sheet",
                    "review.html"], cwd=work, check=True, capture_output=True)
    return json.loads((work / "r.json").read_text())["records"][0]


def redraw(page, work, moves):
    page.open(work / "review.html")
    page.key("j")
    page.key("Enter")
    page.evaluate("trelvikPage.editor.ready")
    size = page.evaluate("[trelvikPage.editor.preview.w, trelvikPage.editor.preview.h]")
    box = page.evaluate("(() => { const f = trelvikPage.editor.fitted(), p = trelvikPage.editor.preview; "
                        "return [f.left, f.top, p.w * f.scale, p.h * f.scale]; })()")
    x, y = box[0] + box[2] / 2, box[1] + box[3] * 0.75
    page.evaluate("trelvikPage.editor.timings.length = 0")
    page.mouse("mouseMoved", x, y, buttons=0)
    page.mouse("mousePressed", x, y)
    for i in range(moves):
        page.mouse("mouseMoved", x + 60 * ((i % 40) - 20) / 20, y)
    page.mouse("mouseReleased", x, y, buttons=0)
    page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    timings = page.evaluate("trelvikPage.editor.timings.slice()")
    # The drawing alone, without events or frames: the core's render and both results put on their canvases.
    alone = page.evaluate("(() => { const ed = trelvikPage.editor, t = []; for (let i = 0; i < 60; i++) { "
                          "ed.state.shift = i; const s = performance.now(); ed.redraw(); "
                          "ed.composer.left(); t.push(performance.now() - s); } return t; })()")
    # The same moves with nothing drawn: what the event's way to a frame costs
    # on this machine, the floor under the figures above.
    page.evaluate("window.floor = []; document.getElementById('ed-title').addEventListener('pointermove', e => { "
                  "const s = e.timeStamp; requestAnimationFrame(() => floor.push(performance.now() - s)); })")
    tx, ty = page.evaluate("(() => { const r = document.getElementById('ed-title').getBoundingClientRect(); "
                           "return [r.left + 5, r.top + r.height / 2]; })()")
    for i in range(moves):
        page.mouse("mouseMoved", tx + (i % 20), ty, buttons=0)
    page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    floor = page.evaluate("window.floor.slice()")
    return size, timings, alone, floor


def big_page(cli, work, record, faces):
    records = []
    # Each card's pictures under names of their own (links to the one
    # record's), as a real batch has them: else the browser loads 3 files once.
    for i in range(faces):
        r = dict(record)
        r["file"] = f"photos/portrait-{i:05d}.jpg"
        r["thumbnails"] = {}
        for kind, picture in record["thumbnails"].items():
            if picture is None or kind == "preview":
                r["thumbnails"][kind] = picture
                continue
            link = work / f"{picture}.{i:05d}.jpg"
            link.symlink_to(work / picture)
            r["thumbnails"][kind] = str(link.relative_to(work))
        records.append(r)
    (work / "big.json").write_text(json.dumps({"records": records}))
    subprocess.run([cli, "--sheet", "big.html", "--from-reports", "big.json"], cwd=work, check=True,
                   capture_output=True)
    return work / "big.html"


def page_ready(page, path):
    page.open(path)
    timing = page.evaluate("(() => { const n = performance.getEntriesByType('navigation')[0]; "
                           "return { domReady: n.domContentLoadedEventEnd, load: n.loadEventEnd }; })()")
    count = "Array.from(document.images).filter(i => i.complete && i.naturalWidth > 0).length"
    first = page.evaluate(count)
    page.evaluate("window.scrollTo(0, document.body.scrollHeight / 2)")
    page.evaluate("new Promise(r => setTimeout(r, 500))")
    after = page.evaluate(count)
    cards = page.evaluate("document.querySelectorAll('article').length")
    return timing, first, after, cards


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--faces", type=int, default=2000)
    parser.add_argument("--moves", type=int, default=300)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="review-bench-") as scratch:
        work = Path(scratch)
        record = batch(args.cli, work)
        preview_bytes = (work / record["thumbnails"]["preview"]).stat().st_size
        browser = Browser(shutil.which("chromium"), str(work / "profile"))
        try:
            page = Page(browser, 1920, 1080)
            size, timings, alone, floor = redraw(page, work, args.moves)
            timing, first, after, cards = page_ready(page, big_page(args.cli, work, record, args.faces))
        finally:
            browser.close()
    figures = {
        "preview_px": size, "preview_bytes": preview_bytes,
        "previews_of_1000_photos_mb": round(preview_bytes * 1000 / 1e6, 1),
        "redraws": len(timings), "redraw_median_ms": round(statistics.median(timings), 1),
        "redraw_p95_ms": round(percentile(timings, 95), 1),
        "drawing_alone_median_ms": round(statistics.median(alone), 1),
        "event_to_frame_floor_median_ms": round(statistics.median(floor), 1),
        "event_to_frame_floor_p95_ms": round(percentile(floor, 95), 1),
        "page_cards": cards, "page_dom_ready_ms": round(timing["domReady"]),
        "page_load_ms": round(timing["load"]),
        "pictures_loaded_at_load": first, "pictures_loaded_after_scroll": after,
        "pictures_on_page": 3 * cards,
    }
    print(json.dumps(figures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
