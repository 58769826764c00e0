#!/usr/bin/env python3
"""The review loop in headless Chromium, as a user goes through it on a real
batch of free photos (tests/cli/data): the page of trelvik-cli --auto --faces
all --sheet opened from file:// with no flags (its Content-Security-Policy
must block nothing of its own), cards moved between by keys, the editor
opened with Enter, the axis dragged, both results read back from the page's
canvases and compared byte for byte with the native drawing core's on the
same preview pixels (read back out of the page), Esc, "Save corrections"
caught as a download; then trelvik-cli --corrections with that file: the
re-drawn outputs equal a direct --rotate/--slide run's byte for byte, the
report and page mark them corrected, every other output is unchanged (bytes
and times). Screenshots of the page and the editor at 1366x768 and
1920x1080 stay in ARTEFACT_DIR.

    review_loop_browser_test.py CLI DATA_DIR ARTEFACT_DIR [NATIVE_CORE]

NATIVE_CORE is trelvik_core_render_native (IN.rgba W H ANGLE SHIFT FILL
OUT_LEFT.rgba OUT_RIGHT.rgba); without it the results are not compared.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from devtools import Browser, Page  # noqa: E402

PHOTOS = ("astronaut.png", "chelsea.png", "camera.png", "corrupt.jpg", "vice-president-portrait.jpg")
BATCH = ["photos", "--auto", "--faces", "all", "--ext", "jpg", "-o", "out", "-j", "2"]

# Registered before the page's own scripts: what its policy blocked.
WATCH_POLICY = """
window.policyViolations = [];
document.addEventListener('securitypolicyviolation', e =>
  window.policyViolations.push(e.violatedDirective + ' ' + e.blockedURI));
"""

CURRENT = "(() => { const c = document.activeElement; return c && c.tagName === 'ARTICLE' ? " \
          "c.dataset.i + '/' + c.dataset.face : null; })()"

CANVAS_BYTES = """
(() => {
  const grab = id => { const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = ''; for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return { w: c.width, h: c.height, b64: btoa(s) }; };
  const ed = trelvikPage.editor, p = ed.preview;
  let s = ''; for (let i = 0; i < p.rgba.length; i += 32768)
    s += String.fromCharCode.apply(null, p.rgba.subarray(i, i + 32768));
  return { left: grab('ed-left'), right: grab('ed-right'),
           preview: { w: p.w, h: p.h, W: p.W, H: p.H, b64: btoa(s) },
           angle: ed.state.angle, shift: ed.state.shift, fill: ed.state.fill,
           previewShift: ed.previewShift(ed.state.shift) };
})()
"""


class Problems(list):
    def check(self, fine, text):
        if not fine:
            self.append(text)
            print("FAIL: " + text, file=sys.stderr)


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300)


def outputs_state(folder):
    return {p.name: (p.read_bytes(), p.stat().st_mtime_ns) for p in sorted(Path(folder).iterdir())}


def wait_download(browser, timeout=30):
    while True:
        event = browser.wait_event("Browser.downloadProgress", timeout=timeout)
        if event["params"]["state"] in ("completed", "canceled"):
            return event["params"]


def shots(page, artefacts, name):
    for width, height in ((1366, 768), (1920, 1080)):
        page.resize(width, height)
        page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        page.evaluate("trelvikPage.editor.isOpen && trelvikPage.editor.redraw()")
        page.evaluate("Promise.all(Array.from(document.images).filter(i => i.getBoundingClientRect().top < "
                      "innerHeight).map(i => i.decode().catch(() => null)))")
        page.screenshot(artefacts / f"{name}-{width}x{height}.png")


def compare_with_native(native, read, work, problems):
    """The page's results against the native core's on the page's own preview pixels."""
    preview = read["preview"]
    rgba = work / "preview.rgba"
    rgba.write_bytes(base64.b64decode(preview["b64"]))
    left, right = work / "left.rgba", work / "right.rgba"
    done = subprocess.run([native, str(rgba), str(preview["w"]), str(preview["h"]), repr(read["angle"]),
                           str(read["previewShift"]), "1" if read["fill"] else "0", str(left), str(right)],
                          capture_output=True, text=True, timeout=60)
    problems.check(done.returncode == 0, f"the native core failed: {done.stderr}")
    if done.returncode != 0:
        return
    for name, path in (("left", left), ("right", right)):
        page_bytes = base64.b64decode(read[name]["b64"])
        native_bytes = path.read_bytes()
        same = page_bytes == native_bytes
        if not same and len(page_bytes) == len(native_bytes):
            first = next(i for i in range(len(page_bytes)) if page_bytes[i] != native_bytes[i])
            w = read[name]["w"]
            pixel = first // 4
            where = f"first difference at pixel ({pixel % w}, {pixel // w}): page " \
                    f"{list(page_bytes[pixel * 4:pixel * 4 + 4])}, native {list(native_bytes[pixel * 4:pixel * 4 + 4])}"
        else:
            where = f"{len(page_bytes)} bytes on the page, {len(native_bytes)} from the native core"
        problems.check(same, f"the {name} result drawn in the page differs from the native core's: {where}")
        if same:
            print(f"{name} result: {len(page_bytes)} bytes equal to the native core's "
                  f"(angle {read['angle']}, preview shift {read['previewShift']})")


def edit_and_save(page, browser, work, native, artefacts, problems):
    """Keys, the editor, a drag, the results compared, the download. The correction made."""
    page.key("j")
    problems.check(page.evaluate(CURRENT) == "0/1", f"j went to {page.evaluate(CURRENT)}, not the first card")
    page.key("j")
    page.key("ArrowDown")
    third = page.evaluate(CURRENT)
    page.key("k")
    second = page.evaluate(CURRENT)
    problems.check(third is not None and second is not None and third != second,
                   f"j, arrows and k did not move between cards ({third}, {second})")
    # Cards in input order: the second is an input's first face with a preview.
    card = page.evaluate("(() => { const c = document.activeElement; return { file: c.dataset.file, "
                         "face: +c.dataset.face, angle: +c.dataset.angle, shift: +c.dataset.shift, "
                         "preview: !!c.dataset.preview }; })()")
    problems.check(card["preview"], "the chosen card has no preview")
    page.key("Enter")
    page.evaluate("trelvikPage.editor.ready")
    status = page.evaluate("document.getElementById('ed-status').textContent")
    problems.check(page.evaluate("trelvikPage.editor.isOpen") and status == "",
                   f"the editor did not open ready: {status!r}")
    # The line dragged 40 screen pixels to the left, from the middle of the photo.
    box = page.evaluate("(() => { const f = trelvikPage.editor.fitted(), p = trelvikPage.editor.preview; "
                        "return [f.left, f.top, p.w * f.scale, p.h * f.scale]; })()")
    middle = (box[0] + box[2] / 2, box[1] + box[3] * 0.75)
    page.drag(middle, (middle[0] - 40, middle[1]), steps=8)
    page.key("ArrowUp", shift=True)  # and 1 degree more by keys
    page.evaluate("trelvikPage.editor.drawn()")
    read = page.evaluate(CANVAS_BYTES)
    problems.check(read["shift"] > card["shift"], f"dragging left did not raise the shift: {read['shift']}")
    problems.check(abs(read["angle"] - round(card["angle"] + 1, 1)) < 1e-9, f"Shift+Up gave angle {read['angle']}")
    problems.check(read["left"]["w"] > 1 and read["right"]["w"] > 1, "no results drawn in the editor")
    if native:
        compare_with_native(native, read, work, problems)
    shots(page, artefacts, "editor")
    page.key("Escape")
    problems.check(not page.evaluate("trelvikPage.editor.isOpen"), "Esc did not leave the editor")
    problems.check(page.evaluate("document.querySelectorAll('article.edited').length") == 1,
                   "the corrected card is not marked")

    downloads = work / "downloads"
    downloads.mkdir()
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads),
                                                 "eventsEnabled": True})
    page.evaluate("document.getElementById('save').click()")
    progress = wait_download(browser)
    problems.check(progress["state"] == "completed", f"the download did not complete: {progress}")
    saved = list(downloads.iterdir())
    problems.check(len(saved) == 1, f"{len(saved)} files downloaded")
    corrections = json.loads(saved[0].read_text())
    expected = {"corrections": [{"file": card["file"], "face": card["face"], "angle": read["angle"],
                                 "shift": read["shift"]}]}
    problems.check(corrections == expected, f"saved {corrections}, expected {expected}")
    return saved[0], read


def apply_corrections(cli, work, saved, read, problems):
    """--corrections re-draws the one corrected input as --rotate/--slide would; nothing else changes."""
    before = outputs_state(work / "out")
    applied = run([cli] + BATCH + ["--report", "review.json", "--sheet", "review.html", "--corrections",
                                   str(saved)], work)
    problems.check(applied.returncode == 0, f"--corrections exited {applied.returncode}: {applied.stderr}")
    after = outputs_state(work / "out")
    entry = json.loads(saved.read_text())["corrections"][0]
    stem = Path(entry["file"]).stem
    changed = {name for name in after if before.get(name) != after[name]}
    problems.check(changed and all(name.startswith(stem + ".") for name in changed),
                   f"outputs changed: {sorted(changed)}; only {stem}'s should")
    direct = work / "direct"
    (direct / "photos").mkdir(parents=True)
    shutil.copy(work / entry["file"], direct / entry["file"])
    done = run([cli, entry["file"], "--rotate", repr(entry["angle"]), "--slide", str(entry["shift"]), "--ext", "jpg",
                "-o", "out"], direct)
    problems.check(done.returncode == 0, f"the direct run failed: {done.stderr}")
    for name in sorted((direct / "out").iterdir()):
        corrected = [n for n in changed if n.endswith(name.name.split(".", 1)[1])]
        problems.check(len(corrected) == 1 and after[corrected[0]][0] == name.read_bytes(),
                       f"{name.name} of the direct run differs from the corrected output {corrected}")
    report = json.loads((work / "review.json").read_text())
    records = report["records"] if isinstance(report, dict) else report
    marked = [r["file"] for r in records if r.get("axis_from") == "corrected"]
    problems.check(marked == [entry["file"]], f"the report marks {marked} as corrected")
    page_text = (work / "review.html").read_text()
    problems.check("class=\"card corrected" in page_text, "the page does not mark the corrected card")
    print(f"--corrections re-drew {sorted(changed)}, equal to a direct --rotate/--slide run; "
          f"{len(after) - len(changed)} other outputs unchanged")


def main():
    cli, data, artefacts = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    native = sys.argv[4] if len(sys.argv) > 4 else None
    if not shutil.which("chromium"):
        print("chromium is not installed (scripts/deps.sh installs it)", file=sys.stderr)
        return 1
    artefacts.mkdir(parents=True, exist_ok=True)
    problems = Problems()
    with tempfile.TemporaryDirectory(prefix="review-loop-") as scratch:
        work = Path(scratch)
        (work / "photos").mkdir()
        for name in PHOTOS:
            shutil.copy(data / name, work / "photos" / name)
        first = run([cli] + BATCH + ["--report", "review.json", "--sheet", "review.html"], work)
        if first.returncode != 1:  # the damaged file fails
            print(first.stderr, file=sys.stderr)
            print(f"trelvik-cli exited with {first.returncode}, expected 1", file=sys.stderr)
            return 1
        browser = Browser(shutil.which("chromium"), str(work / "profile"))
        try:
            page = Page(browser, 1366, 768)
            page.send("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_POLICY})
            page.open(work / "review.html")
            problems.check(page.evaluate("document.querySelectorAll('article').length") == len(PHOTOS),
                           "not one card per face")
            shots(page, artefacts, "page")
            page.resize(1366, 768)
            saved, read = edit_and_save(page, browser, work, native, artefacts, problems)
            violations = page.evaluate("window.policyViolations")
            problems.check(not violations, f"the page's policy blocked its own parts: {violations}")
            errors = page.console_errors()
            problems.check(not errors, f"the page reported errors: {errors}")
        finally:
            browser.close()
        help_text = run([cli, "--help"], work).stdout
        if "--corrections" in help_text:
            apply_corrections(cli, work, saved, read, problems)
        else:
            print("note: this trelvik-cli has no --corrections; the loop ends at the saved file", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
