#!/usr/bin/env bash
# The WebAssembly core as a page loads it: from file://, in headless
# Chromium, under a Content-Security-Policy that allows nothing remote (only
# the page's own scripts and the compilation of WebAssembly), drawing
# exactly what it draws in Node.js (drawn_checksum.js), which the table test
# holds against the native core.
#
#   web_core_in_browser_test.sh trelvik_core.js
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
core=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-web-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$core" "$work/trelvik_core.js"
cp "$here/drawn_checksum.js" "$work/"
cat >"$work/page.html" <<'PAGE'
<!doctype html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy"
      content="default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'">
</head><body><p id="out">pending</p>
<script src="trelvik_core.js"></script>
<script src="drawn_checksum.js"></script>
<script>
TrelvikCore().then((core) => { document.getElementById('out').textContent = 'drawn ' + drawnChecksum(core); })
  .catch((error) => { document.getElementById('out').textContent = 'error ' + error; });
</script></body></html>
PAGE

expected=$(node -e 'require(process.argv[2])().then((core) => console.log(require(process.argv[1])(core)))' \
  "$work/drawn_checksum.js" "$work/trelvik_core.js")
got=$(timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
  --virtual-time-budget=10000 --dump-dom "file://$work/page.html" 2>/dev/null |
  sed -n 's|.*<p id="out">\([^<]*\)</p>.*|\1|p')
if [[ "$got" != "drawn $expected" ]]; then
  echo "FAIL: the page says '$got', Node.js drew $expected"
  exit 1
fi
echo "ok   the page drew $expected, as Node.js does"
