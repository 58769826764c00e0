#!/usr/bin/env bash
# trelvik-cli over the free photos with and without --auto (user + system CPU
# time, -j 2, the two batches run by turns ROUNDS times and the least of
# each kept, so that load from elsewhere weighs on both alike; target: at
# most 1.5 times), and the peak memory of the --auto batch with -j 2 and the
# overlays (target: 250 MiB with the models).
# Builds nothing: pass the build folder (default: build) with trelvik-cli built.
#
#   bench/face_batch.sh [BUILD] [ROUNDS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
rounds="${2:-7}"
cli="$build/cli/trelvik-cli"
[[ -x "$cli" ]] || { echo "missing $cli: build the target trelvik-cli" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
photos=(tests/cli/data/astronaut.png tests/cli/data/chelsea.png tests/cli/data/camera.png
  tests/cli/data/vice-president-portrait.jpg)

# User + system CPU seconds of one batch with the options given.
cpu() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$cli" "$@" --force -j 2 -o "$work" "${photos[@]}" 2>/dev/null
  awk '{print $1 + $2}' "$work/time"
}
least() { awk -v a="$1" -v b="$2" 'BEGIN{print (b == "" || a < b) ? a : b}'; }

plain="" auto=""
for _ in $(seq "$rounds"); do
  plain=$(least "$(cpu)" "$plain")
  auto=$(least "$(cpu --auto)" "$auto")
done
awk -v p="$plain" -v a="$auto" -v n="$rounds" \
  'BEGIN{printf "batch CPU (least of %d, by turns): %.2f s plain, %.2f s --auto, ratio %.2f (target <= 1.5)\n", n, p, a, a / p}'
/usr/bin/time -v -o "$work/memory" "$cli" --auto --overlay --force -j 2 -o "$work" "${photos[@]}" 2>/dev/null
awk '/Maximum resident/{printf "peak memory of the --auto -j 2 batch: %.1f MiB (target <= 250)\n", $6 / 1024}' "$work/memory"
