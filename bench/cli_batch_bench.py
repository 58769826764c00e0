#!/usr/bin/env python3
"""Batch size against memory, and the review page of a large batch.

Generates small photos (smooth colour fields of varying size, PNG), runs
trelvik-cli over the first 200 and over all 2,000 with -j 2, --auto, a report
and a review page, and compares their peak resident memory (the child's
maximum RSS, as /proc's VmHWM gives it). The runs alternate, twice each; the
larger peak of each size counts. Then the 2,000-row page is opened in
headless Chromium: its size, load time and how long sorting and filtering
take (tests/cli/browser/sheet_check.py).

    bench/cli_batch_bench.py build/cli/trelvik-cli [--small 200] [--large 2000] [--keep DIR]
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def generate(folder, count):
    """Photos 240-392 wide, 300-480 high; each takes its rows from a shared
    set of gradient rows at its own offset and step, so no two are alike.
    The sizes repeat every 200 photos, so that the first 200 and all 2,000
    hold the same sizes in the same neighbourhoods: only their number differs."""
    folder.mkdir(parents=True, exist_ok=True)
    base = []
    for y in range(256):
        row = bytearray()
        for x in range(400):
            # A bright oval on a darker field, tinted by the row.
            inside = ((x - 200) / 120) ** 2 + ((y - 128) / 100) ** 2 < 1
            row += bytes(((x + y) & 255, (220 if inside else 60) + (y & 31), (x * 3 + y) & 255))
        base.append(bytes(row))
    for i in range(count):
        width = 240 + (i % 20) * 8
        height = 300 + (i // 20 % 10) * 20
        offset = (i * 7) % 256
        step = 1 + (i // 200) % 3
        rows = [base[(offset + y * step) % 256][: width * 3] for y in range(height)]
        (folder / f"photo{i:05d}.png").write_bytes(png(width, height, rows))


def run_batch(cli, photos, work):
    for name in ("out", "review.html", "review_thumbs", "report.json"):
        path = work / name
        if path.is_dir():
            shutil.rmtree(path)
        elif path.exists():
            path.unlink()
    start = time.monotonic()
    with open(work / "stderr.txt", "w") as err:
        process = subprocess.Popen([cli, str(photos), "-j", "2", "--auto", "--ext", "jpg", "-o", "out",
                                    "--report", "report.json", "--sheet", "review.html"],
                                   cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"trelvik-cli failed on {photos}: see {work / 'stderr.txt'}")
    return usage.ru_maxrss, seconds  # KiB


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--small", type=int, default=200)
    parser.add_argument("--large", type=int, default=2000)
    parser.add_argument("--keep", type=Path, help="keep the photos and runs here")
    args = parser.parse_args()
    cli = str(Path(args.cli).resolve())

    scratch = args.keep or Path(tempfile.mkdtemp(prefix="cli-batch-bench-"))
    try:
        large = scratch / "photos-large"
        small = scratch / "photos-small"
        if not large.exists():
            generate(large, args.large)
        if not small.exists():
            small.mkdir()
            for path in sorted(large.iterdir())[: args.small]:
                os.link(path, small / path.name)
        peaks = {args.small: [], args.large: []}
        times = {args.small: [], args.large: []}
        for _ in range(2):
            for count, photos in ((args.small, small), (args.large, large)):
                work = scratch / f"run-{count}"
                work.mkdir(exist_ok=True)
                peak, seconds = run_batch(cli, photos, work)
                peaks[count].append(peak)
                times[count].append(seconds)
                print(f"{count:5d} photos: peak RSS {peak / 1024:7.1f} MiB, {seconds:6.1f} s", flush=True)
        small_peak, large_peak = max(peaks[args.small]), max(peaks[args.large])
        ratio = large_peak / small_peak
        print(f"peak RSS {args.large} / {args.small} photos: {large_peak / 1024:.1f} / {small_peak / 1024:.1f} MiB"
              f" = {ratio:.3f} (target <= 1.10)")

        page = scratch / f"run-{args.large}" / "review.html"
        thumbs = sum(f.stat().st_size for f in (page.parent / "review_thumbs").iterdir())
        print(f"review page of {args.large}: {page.stat().st_size / 1024:.0f} KiB, "
              f"small pictures {thumbs / 2**20:.1f} MiB")
        check = subprocess.run([sys.executable, str(ROOT / "tests/cli/browser/sheet_check.py"), str(page),
                                "--rows", str(args.large), "--failed", "0", "--pictures", str(3 * args.large),
                                "--screenshot", str(scratch / "review-large.png")],
                               capture_output=True, text=True, timeout=600)
        print("in Chromium: " + check.stdout.strip() + (" " + check.stderr.strip() if check.returncode else ""))
        return 0 if ratio <= 1.10 and check.returncode == 0 else 1
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
