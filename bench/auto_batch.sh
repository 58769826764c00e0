#!/usr/bin/env bash
# The --auto batch against the plain batch on camera-like portraits: the two
# free portraits with faces (tests/cli/data) made into camera JPEGs of 1 to
# 3 megapixels by bench/camera_photo.py, every fourth stored sideways as
# cameras store portraits taken upright; JPEG out, -j 1. The two batches run
# by turns ROUNDS times; each pair gives a ratio, and the medians count, so
# that load from elsewhere weighs on both alike. Figures: user + system CPU
# seconds and peak resident memory. Targets: --auto at most 1.5 times the
# plain batch's CPU and 1.5 times its peak memory.
# Builds nothing: pass the build folder (default: build) with trelvik-cli built.
#
#   bench/auto_batch.sh [BUILD] [ROUNDS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
rounds="${2:-9}"
cli="$build/cli/trelvik-cli"
[[ -x "$cli" ]] || { echo "missing $cli: build the target trelvik-cli" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/out"

i=0
for source in tests/cli/data/astronaut.png tests/cli/data/vice-president-portrait.jpg; do
  for megapixels in 1 1.3 1.6 1.9 2.2 2.5 2.8 3; do
    i=$((i + 1))
    orientation=1
    ((i % 4 == 0)) && orientation=6
    bench/camera_photo.py "$source" "$work/photos/p$(printf %02d $i).jpg" --megapixels "$megapixels" \
      --orientation "$orientation"
  done
done

# "CPU-seconds peak-KiB" of one batch with the options given.
run() {
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$cli" "$work/photos" --ext jpg -j 1 --force -o "$work/out" "$@" \
    >/dev/null 2>&1
  awk '{print $1 + $2, $3}' "$work/time"
}

: >"$work/runs"
for _ in $(seq "$rounds"); do
  read -r plainCpu plainPeak < <(run)
  read -r autoCpu autoPeak < <(run --auto)
  echo "$plainCpu $plainPeak $autoCpu $autoPeak" >>"$work/runs"
done
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
column() { awk -v c="$1" '{print $c}' "$work/runs" | median; }
ratio() { awk -v a="$1" -v b="$2" '{print $a / $b}' "$work/runs" | median; }
printf "16 portraits of 1-3 MP, JPEG out, -j 1, %d runs by turns (medians)\n" "$rounds"
printf "plain:  %.2f s CPU, %.1f MiB peak\n" "$(column 1)" "$(awk -v k="$(column 2)" 'BEGIN{print k / 1024}')"
printf -- "--auto: %.2f s CPU, %.1f MiB peak\n" "$(column 3)" "$(awk -v k="$(column 4)" 'BEGIN{print k / 1024}')"
printf -- "--auto / plain: CPU %.2f (target <= 1.5), peak memory %.2f (target <= 1.5)\n" "$(ratio 3 1)" "$(ratio 4 2)"
