#!/usr/bin/env bash
# Instructions per update and per library warp, counted by callgrind.
# Each driver runs once with N=1 and once with N=101; the difference over 100
# leaves out start-up (photo decoding, library loading) and keeps the work.
# Builds nothing: pass the build folder (default: build) that holds the
# drivers (configure with -DTRELVIK_BENCH=ON). Exits 1 when the target is missed.
set -euo pipefail

build="${1:-build}"
update_driver="$build/bench/trelvik_update_driver"
warp_driver="$build/bench/trelvik_warp_driver"
for driver in "$update_driver" "$warp_driver"; do
  if [[ ! -x "$driver" ]]; then
    echo "missing $driver: build the targets trelvik_update_driver and trelvik_warp_driver" >&2
    exit 1
  fi
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Total instructions of one run of a driver with the given count.
count_instructions() {
  local driver="$1" n="$2" out="$work/callgrind.$(basename "$1").$2"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$driver" "$n" >/dev/null 2>"$out.log" || {
    cat "$out.log" >&2
    exit 1
  }
  local total
  total="$(awk '/^(summary|totals):/ { print $2; exit }' "$out")"
  [[ -n "$total" ]] || { echo "no total in $out" >&2; exit 1; }
  echo "$total"
}

per_item() {
  local driver="$1"
  local one many
  one="$(count_instructions "$driver" 1)"
  many="$(count_instructions "$driver" 101)"
  echo $(( (many - one) / 100 ))
}

update="$(per_item "$update_driver")"
warp="$(per_item "$warp_driver")"
limit=3400000

awk -v u="$update" -v w="$warp" -v limit="$limit" 'BEGIN {
  printf "instructions per update (fill, angle 30, shift 25): %d (%.2f M)\n", u, u / 1e6
  printf "instructions per nearest warp of the same:          %d (%.2f M)\n", w, w / 1e6
  printf "update / warp: %.3f\n", u / w
  printf "target: update <= %.1f M instructions, i.e. <= half the warp: %s\n", limit / 1e6,
         (u <= limit && u <= w / 2) ? "met" : "NOT met"
  exit (u <= limit && u <= w / 2) ? 0 : 1
}'
