#!/usr/bin/env python3
"""Opens a review page in headless Chromium and checks it as a reader would
use it: every small picture loads, there is a card per input, sorting by
score reorders the rows, the failure filter leaves only failed rows, and the
filter for skipped inputs only those.

Chromium is driven over its DevTools protocol (devtools.py beside this file).

    sheet_check.py PAGE.html --rows N --failed F [--skipped S] [--screenshot OUT.png] [--timings]
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from devtools import Browser, evaluate


# Runs in the page: what is shown and in which order, and how long a change takes.
PAGE_STATE = """
(() => {
  const rows = Array.from(document.querySelectorAll('#cards > article'));
  const visible = rows.filter(r => getComputedStyle(r).display !== 'none');
  return {
    rows: rows.length,
    order: rows.map(r => +r.dataset.i),
    scores: rows.map(r => r.dataset.score === undefined ? null : +r.dataset.score),
    visibleFailed: visible.map(r => r.classList.contains('failed')),
    visibleSkipped: visible.map(r => r.classList.contains('skipped')),
    failedRows: rows.filter(r => r.classList.contains('failed')).length,
  };
})()
"""

# Every small picture, lazy or not, must load: they are made eager and waited for.
ALL_PICTURES = """
(async () => {
  const images = Array.from(document.images);
  images.forEach(i => { i.loading = 'eager'; });
  await Promise.all(images.map(i => i.decode().catch(() => null)));
  return { count: images.length, broken: images.filter(i => !(i.naturalWidth > 0)).map(i => i.getAttribute('src')) };
})()
"""


def choose(select_id, value):
    return f"""
(() => {{
  const s = document.getElementById('{select_id}');
  const start = performance.now();
  s.value = '{value}';
  s.dispatchEvent(new Event('change'));
  document.body.offsetHeight;  // the layout the change causes
  return performance.now() - start;
}})()
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page", type=Path)
    parser.add_argument("--rows", type=int, required=True, help="inputs the page must show")
    parser.add_argument("--failed", type=int, required=True, help="of which failed")
    parser.add_argument("--skipped", type=int, default=0, help="of which a run with --resume skipped")
    parser.add_argument("--pictures", type=int, help="small pictures the page must hold")
    parser.add_argument("--screenshot", type=Path)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()

    problems = []
    timings = {}
    with tempfile.TemporaryDirectory(prefix="sheet-check-") as profile:
        browser = Browser(args.chromium, profile)
        try:
            target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            browser.send("Page.enable", session=session)
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False}, session)
            start = time.monotonic()
            browser.send("Page.navigate", {"url": args.page.resolve().as_uri()}, session)
            browser.wait_event("Page.loadEventFired", timeout=60)
            timings["load_ms"] = round((time.monotonic() - start) * 1000)

            state = evaluate(browser, session, PAGE_STATE)
            if state["rows"] != args.rows:
                problems.append(f"{state['rows']} rows, expected {args.rows}")
            if state["failedRows"] != args.failed:
                problems.append(f"{state['failedRows']} failed rows, expected {args.failed}")
            if state["order"] != sorted(state["order"]):
                problems.append("rows are not in input order at first")

            if args.screenshot:
                shot = browser.send("Page.captureScreenshot", {"format": "png"}, session)
                args.screenshot.parent.mkdir(parents=True, exist_ok=True)
                args.screenshot.write_bytes(base64.b64decode(shot["data"]))

            timings["sort_ms"] = round(evaluate(browser, session, choose("order", "best")), 1)
            state = evaluate(browser, session, PAGE_STATE)
            scores = [s for s in state["scores"] if s is not None]
            if scores != sorted(scores) or state["scores"][:len(scores)] != scores:
                problems.append("sorting by score did not put the rows in order of score, scored rows first")
            if len(set(scores)) > 1 and state["order"] == sorted(state["order"]):
                problems.append("sorting by score did not reorder the rows")
            timings["sort_back_ms"] = round(evaluate(browser, session, choose("order", "input")), 1)
            if evaluate(browser, session, PAGE_STATE)["order"] != sorted(state["order"]):
                problems.append("the input order did not come back")

            timings["filter_ms"] = round(evaluate(browser, session, choose("show", "failed")), 1)
            state = evaluate(browser, session, PAGE_STATE)
            if len(state["visibleFailed"]) != args.failed or not all(state["visibleFailed"]):
                problems.append(f"failure filter shows {len(state['visibleFailed'])} rows, "
                                f"{state['visibleFailed'].count(False)} of them not failed; expected {args.failed}")
            evaluate(browser, session, choose("show", "skipped"))
            state = evaluate(browser, session, PAGE_STATE)
            if len(state["visibleSkipped"]) != args.skipped or not all(state["visibleSkipped"]):
                problems.append(f"skipped filter shows {len(state['visibleSkipped'])} rows, "
                                f"{state['visibleSkipped'].count(False)} of them not skipped; expected {args.skipped}")
            evaluate(browser, session, choose("show", "all"))
            if len(evaluate(browser, session, PAGE_STATE)["visibleFailed"]) != args.rows:
                problems.append("showing all did not bring every row back")
            # Last: made eager, every picture is in memory, as a reader
            # scrolling through the whole page would have them.
            pictures = evaluate(browser, session, ALL_PICTURES)
            if pictures["broken"]:
                problems.append(f"{len(pictures['broken'])} pictures did not load, e.g. {pictures['broken'][:3]}")
            if args.pictures is not None and pictures["count"] != args.pictures:
                problems.append(f"{pictures['count']} pictures, expected {args.pictures}")

        finally:
            browser.close()

    print(json.dumps({"page_bytes": args.page.stat().st_size, **timings}))
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
