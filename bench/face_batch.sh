#!/usr/bin/env bash
# trelvik-cli over the free photos with and without --auto (user CPU time,
# best of three each, targets: at most 1.5 times), and the peak memory of the
# --auto batch with -j 2 and the overlays (target: 250 MiB with the models).
# Builds nothing: pass the build folder (default: build) with trelvik-cli built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
cli="$build/cli/trelvik-cli"
[[ -x "$cli" ]] || { echo "missing $cli: build the target trelvik-cli" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
photos=(tests/cli/data/astronaut.png tests/cli/data/chelsea.png tests/cli/data/camera.png
  tests/cli/data/vice-president-portrait.jpg)

# Best user + system CPU seconds of three runs of the batch with the options given.
best_cpu() {
  local best="" t
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$work/time" "$cli" "$@" --force -j 2 -o "$work" "${photos[@]}" 2>/dev/null
    t=$(awk '{print $1 + $2}' "$work/time")
    if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best="$t"; fi
  done
  echo "$best"
}

plain=$(best_cpu)
auto=$(best_cpu --auto)
awk -v p="$plain" -v a="$auto" 'BEGIN{printf "batch CPU: %.2f s plain, %.2f s --auto, ratio %.2f (target <= 1.5)\n", p, a, a / p}'
/usr/bin/time -v -o "$work/memory" "$cli" --auto --overlay --force -j 2 -o "$work" "${photos[@]}" 2>/dev/null
awk '/Maximum resident/{printf "peak memory of the --auto -j 2 batch: %.1f MiB (target <= 250)\n", $6 / 1024}' "$work/memory"
