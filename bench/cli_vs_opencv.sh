#!/usr/bin/env bash
# trelvik-cli against the same job done with OpenCV (bench/opencv_composites.cpp:
# imread, flip, hconcat, imwrite with default settings, JPEG at the same
# quality): both composites of every photo, one thread each, PNG and JPEG out.
# The two run alternately over the same inputs, several rounds; the fastest
# round of each counts (wall clock and CPU time apart), so that a busy spell
# of the machine weighs on neither.
# Two sets: the free photos of tests/cli/data, and a larger one generated here
# by scaling and tiling them (12 photos of 2 to 12 megapixels, JPEG and PNG).
#
#   bench/cli_vs_opencv.sh [BUILD_DIR] [ROUNDS] [SETS]
# SETS: "free large" (the default), "free" or "large".
# BUILD_DIR (default: build) configured with -DTRELVIK_BENCH=ON, with the
# targets trelvik-cli and trelvik_opencv_composites built. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
rounds="${2:-3}"
sets="${3:-free large}"
cli="$build/cli/trelvik-cli"
opencv="$build/bench/trelvik_opencv_composites"
quality=90
for program in "$cli" "$opencv"; do
  [[ -x "$program" ]] || { echo "missing $program: build it first" >&2; exit 2; }
done
command -v convert >/dev/null || { echo "needs ImageMagick's convert" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-vs-opencv.XXXXXX")
trap 'rm -rf "$work"' EXIT

data=tests/cli/data
mkdir -p "$work/free" "$work/large"
cp "$data/astronaut.png" "$data/camera.png" "$data/chelsea.png" "$data/vice-president-portrait.jpg" "$work/free/"

# Megapixels from 2 to 12; every third one a PNG, the others JPEGs at quality
# 92 as a camera writes them. Sources are tiled 2 x 2 (mirrored) before
# scaling, so that the larger ones are not just blurred enlargements.
sources=("$data/vice-president-portrait.jpg" "$data/astronaut.png" "$data/chelsea.png" "$data/camera.png")
for i in $(seq 0 11); do
  src="${sources[$((i % 4))]}"
  megapixels=$((2 + i * 10 / 11))
  pixels=$((megapixels * 1000000))
  if ((i % 3 == 2)); then name="large$i.png"; else name="large$i.jpg"; fi
  convert "$src" \( +clone -flop \) +append \( +clone -flip \) -append \
    -resize "${pixels}@" -quality 92 "$work/large/$name"
done

total_bytes() { du -cb "$1"/* | tail -1 | cut -f1; }

# Runs the command; prints its wall-clock seconds and its CPU seconds (user +
# system, the figure a busy shared machine disturbs least).
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%s %.3f\n", $1, $2 + $3}'
}

# The smaller of two numbers.
least() { awk -v a="$1" -v b="$2" 'BEGIN {print (b == "" || a < b) ? a : b}'; }

# $rounds alternating runs of each program; prints the line of figures with
# the fastest wall-clock and CPU time of each.
compare() {
  local set="$1" ext="$2"
  local inputs=("$work/$set"/*)
  local wall_cli="" cpu_cli="" wall_cv="" cpu_cv="" wall cpu
  for _ in $(seq "$rounds"); do
    rm -rf "$work/out-cli" "$work/out-cv"
    mkdir -p "$work/out-cli" "$work/out-cv"
    read -r wall cpu < <(timed "$cli" -j 1 --ext "$ext" -q "$quality" -o "$work/out-cli" "${inputs[@]}")
    wall_cli=$(least "$wall" "$wall_cli"); cpu_cli=$(least "$cpu" "$cpu_cli")
    read -r wall cpu < <(timed "$opencv" "$work/out-cv" "$ext" "$quality" "${inputs[@]}")
    wall_cv=$(least "$wall" "$wall_cv"); cpu_cv=$(least "$cpu" "$cpu_cv")
  done
  local megapixels
  megapixels=$(identify -format '%w %h\n' "${inputs[@]}" | awk '{s += $1 * $2} END {print s / 1e6}')
  awk -v set="$set" -v ext="$ext" -v n="${#inputs[@]}" -v mp="$megapixels" \
      -v wa="$wall_cli" -v ca="$cpu_cli" -v sa="$(total_bytes "$work/out-cli")" \
      -v wb="$wall_cv" -v cb="$cpu_cv" -v sb="$(total_bytes "$work/out-cv")" 'BEGIN {
    printf "%-5s %-3s %2d photos %5.1f MP | trelvik-cli %6.2f s (cpu %6.2f s) %7.2f MB | OpenCV %6.2f s (cpu %6.2f s) %7.2f MB | trelvik-cli/OpenCV: time x%.2f, cpu x%.2f, size x%.2f\n",
      set, ext, n, mp, wa, ca, sa / 1e6, wb, cb, sb / 1e6, wa / wb, ca / cb, sa / sb
  }'
}

echo "Both composites of every photo, one thread, fastest of $rounds alternating rounds; JPEG at quality $quality."
for set in $sets; do
  for ext in png jpg; do
    compare "$set" "$ext"
  done
done
