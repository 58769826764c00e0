#!/usr/bin/env bash
# The review page's update in WebAssembly against the native update, on the
# same pixels in the same run (bench/web_update.js): a 1,000-pixel preview of
# a free portrait, as the editor draws, and a 12-megapixel camera photo made
# from it (bench/camera_photo.py). Target: at most 2.0 times the native time.
# Builds nothing: pass the build folder (default: build) configured with
# -DTRELVIK_BENCH=ON and built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-web-update.XXXXXX")
trap 'rm -rf "$work"' EXIT
portrait=tests/cli/data/vice-president-portrait.jpg
bench/camera_photo.py "$portrait" "$work/camera12mp.jpg" --megapixels 12 >/dev/null
# Debian's Node.js finds its own modules there.
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" node bench/web_update.js "$build/web/trelvik_core.js" \
  "$build/bench/trelvik_web_update_native" "$work" "$portrait:1000" "$work/camera12mp.jpg:0"
