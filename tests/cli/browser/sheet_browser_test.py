#!/usr/bin/env python3
"""A review page of a real batch, checked in headless Chromium: three free
photos and a damaged file through trelvik-cli --sheet, run again with
--resume after one photo's outputs are removed (so that two rows are
skipped), then sheet_check.py. The screenshot stays in the build tree as the
test's artefact.

    sheet_browser_test.py CLI DATA_DIR ARTEFACT_DIR
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main():
    cli, data, artefacts = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    if not shutil.which("chromium"):
        print("chromium is not installed (scripts/deps.sh installs it)", file=sys.stderr)
        return 1
    artefacts.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sheet-browser-") as scratch:
        work = Path(scratch)
        (work / "photos").mkdir()
        for name in ("astronaut.png", "chelsea.png", "camera.png", "corrupt.jpg"):
            shutil.copy(data / name, work / "photos" / name)
        args = [cli, "photos", "--auto", "--ext", "jpg", "-o", "out", "--report", "review.json", "--sheet",
                "review.html", "-j", "2"]
        # Again with --resume, without the camera's outputs: it is done again, the others are skipped.
        for again in ([], ["--resume"]):
            for output in (work / "out").glob("camera.*"):
                output.unlink()
            run = subprocess.run(args + again, cwd=work, capture_output=True, text=True, timeout=120)
            if run.returncode != 1:  # the damaged file fails
                print(run.stderr, file=sys.stderr)
                print(f"trelvik-cli exited with {run.returncode}, expected 1", file=sys.stderr)
                return 1
        # Three pictures per done input, also per skipped one; the damaged file has none.
        check = subprocess.run([sys.executable, str(HERE / "sheet_check.py"), str(work / "review.html"),
                                "--rows", "4", "--failed", "1", "--skipped", "2", "--pictures", "9",
                                "--screenshot", str(artefacts / "review-page.png")], timeout=120)
        return check.returncode


if __name__ == "__main__":
    sys.exit(main())
