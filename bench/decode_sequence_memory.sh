#!/usr/bin/env bash
# Peak memory of decoding photos of 0.2 to 39 megapixels in turn on one
# thread, 400 of them, against decoding the largest alone. The allocator must
# hand the freed pixels back or reuse them: a heap that keeps each size's
# freed blocks apart once grew this sequence to 1.8 GB with 37 MB in use.
# Target: the sequence's peak within 25 % of the largest photo's (150
# photos: jemalloc x1.08, the former pixel arena x1.33, glibc alone x1.89).
#
#   bench/decode_sequence_memory.sh [BUILD_DIR] [COUNT]
# BUILD_DIR (default: build) configured with -DTRELVIK_BENCH=ON, with the
# target trelvik_decode_driver built. Needs ImageMagick, GNU time, python3.
# With TRELVIK_BENCH_PHOTOS=DIR the photos are made in DIR once and kept.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
count="${2:-400}"
# trelvik-cli links jemalloc with these settings (image/memory/allocator.cpp); the
# driver is given the same, so that it measures the program's allocator.
export LD_PRELOAD="${TRELVIK_BENCH_ALLOCATOR-/usr/lib/x86_64-linux-gnu/libjemalloc.so.2}"
export MALLOC_CONF="${MALLOC_CONF-thp:always,metadata_thp:auto}"
driver="$build/bench/trelvik_decode_driver"
[[ -x "$driver" ]] || { echo "missing $driver: build it first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-decode-sequence.XXXXXX")
trap 'rm -rf "$work"' EXIT
photos="${TRELVIK_BENCH_PHOTOS:-$work}/mixed"
sizes=(0.2 1 3 6 12 20 30 39)
if [[ ! -d "$photos" ]]; then
  mkdir -p "$photos.part"
  for mp in "${sizes[@]}"; do
    bench/camera_photo.py tests/cli/data/vice-president-portrait.jpg "$photos.part/m$mp.jpg" --megapixels "$mp"
  done
  mv "$photos.part" "$photos"
fi

# A fixed shuffle, so that every size follows every other.
mapfile -t sequence < <(python3 -c "
import random, sys
random.seed(23)
names = sys.argv[2:]
print('\n'.join(random.choice(names) for _ in range(int(sys.argv[1]))))" "$count" "${sizes[@]/#/$photos/m}")
sequence=("${sequence[@]/%/.jpg}")

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
largest=$(peak "$driver" "$photos/m39.jpg")
all=$(peak "$driver" "${sequence[@]}")
awk -v a="$all" -v l="$largest" -v n="$count" 'BEGIN {
  printf "peak RSS: %d photos of 0.2-39 MP in turn %.0f MB, the 39 MP photo alone %.0f MB: x%.2f (target <= 1.25)\n",
    n, a / 1024, l / 1024, a / l
  exit (a <= 1.25 * l) ? 0 : 1
}'
