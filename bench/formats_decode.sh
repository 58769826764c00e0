#!/usr/bin/env bash
# Decoding each format read besides JPEG and PNG, against the format's own
# command-line decoder on the same files: heif-convert (to Y4M, the raw
# decoded planes, so that no encoder is timed) for HEIC and AVIF, dwebp (to
# PAM, raw RGBA) for WebP, tiffcp (to an uncompressed TIFF) for TIFF; and
# libvips (`vips copy` to its raw format) where it is installed, as the
# all-formats library the direct ones were chosen over. Ours is
# trelvik_decode_driver: the file read and decoded as trelvik-cli reads its
# inputs (orientation, profile, alpha laid over white), nothing written.
# Every program runs once per file and round, alternately; the fastest round
# of each counts (CPU time, user + system: what a busy shared machine
# disturbs least), with the peak resident memory of that run.
#
#   bench/formats_decode.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR (default: build) configured with -DTRELVIK_BENCH=ON, with the
# target trelvik_decode_driver built. Needs ImageMagick, heif-enc and
# heif-convert (libheif-examples), cwebp and dwebp (webp), tiffcp
# (libtiff-tools).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
rounds="${2:-3}"
ours="$build/bench/trelvik_decode_driver"
[[ -x "$ours" ]] || { echo "missing $ours: build the target trelvik_decode_driver" >&2; exit 2; }
for tool in convert heif-enc heif-convert cwebp dwebp tiffcp; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A camera-sized photo (12 megapixels, 4000 x 3000) from the free portrait,
# tiled 2 x 2 (mirrored) before scaling so that it is not a blurred
# enlargement, and a phone-sized one (3 megapixels).
portrait=tests/cli/data/vice-president-portrait.jpg
for size in 4000x3000 2000x1500; do
  convert "$portrait" \( +clone -flop \) +append \( +clone -flip \) -append -resize "$size!" \
    "$work/photo-$size.png"
done
files=()
for size in 4000x3000 2000x1500; do
  png="$work/photo-$size.png"
  heif-enc -q 90 "$png" -o "$work/$size.heic" >/dev/null
  heif-enc -A -q 80 "$png" -o "$work/$size.avif" >/dev/null 2>&1
  cwebp -quiet -q 90 "$png" -o "$work/$size-lossy.webp"
  cwebp -quiet -lossless -alpha_filter none "$png" -o "$work/$size-lossless.webp"
  convert "$png" -compress zip "$work/$size-8bit.tif"
  convert "$png" -depth 16 -compress zip "$work/$size-16bit.tif"
  convert "$png" -compress lzw -define tiff:tile-geometry=256x256 "$work/$size-tiles.tif"
  files+=("$work/$size.heic" "$work/$size.avif" "$work/$size-lossy.webp" "$work/$size-lossless.webp"
    "$work/$size-8bit.tif" "$work/$size-16bit.tif" "$work/$size-tiles.tif")
done

# The reference commands for a file, one a line.
references() {
  case "$1" in
    *.heic | *.avif) echo heif-convert "$1" "$work/out.y4m" ;;
    *.webp) echo dwebp "$1" -pam -o "$work/out.pam" ;;
    *.tif)
      # tiffcp streams a strip at a time and never holds the picture;
      # ImageMagick holds it whole, as we do.
      echo tiffcp -c none "$1" "$work/out.tif"
      echo convert "$1" -depth 8 "ppm:$work/out.ppm"
      ;;
  esac
}

# Prints "CPU_SECONDS PEAK_KB" of one run of the command.
measure() {
  rm -f "$work"/out.*
  /usr/bin/time -o "$work/time" -f "%U %S %M" "$@" </dev/null >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/time"
}

# The run of the least CPU time: "CPU_SECONDS PEAK_KB".
better() {
  if [[ -z "$1" ]]; then echo "$2"; else awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); print (y[1] < x[1]) ? b : a }'; fi
}

have_vips=0
command -v vips >/dev/null && have_vips=1
printf "%-34s %9s %9s %6s %9s %9s" "file" "ours s" "tool s" "ratio" "ours MB" "tool MB"
((have_vips)) && printf " %9s %9s" "vips s" "vips MB"
printf "\n"
worst=0
for file in "${files[@]}"; do
  while read -r reference; do
    best_ours="" best_tool="" best_vips=""
    read -ra tool_command <<<"$reference"
    for ((round = 0; round < rounds; round++)); do
      best_ours=$(better "$best_ours" "$(measure "$ours" "$file")")
      best_tool=$(better "$best_tool" "$(measure "${tool_command[@]}")")
      if ((have_vips)); then best_vips=$(better "$best_vips" "$(measure vips copy "$file" "$work/out.v")"); fi
    done
    read -r ours_s ours_kb <<<"$best_ours"
    read -r tool_s tool_kb <<<"$best_tool"
    ratio=$(awk -v a="$ours_s" -v b="$tool_s" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
    # The target is set against the decoders that hold the whole picture.
    if [[ "${tool_command[0]}" != tiffcp ]]; then worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a) ? b : a }'); fi
    printf "%-34s %9.3f %9.3f %6s %9.1f %9.1f" "$(basename "$file") (${tool_command[0]})" "$ours_s" "$tool_s" \
      "$ratio" "$(awk -v k="$ours_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$tool_kb" 'BEGIN { print k / 1024 }')"
    if ((have_vips)); then
      read -r vips_s vips_kb <<<"$best_vips"
      printf " %9.3f %9.1f" "$vips_s" "$(awk -v k="$vips_kb" 'BEGIN { print k / 1024 }')"
    fi
    printf "\n"
  done < <(references "$file")
done
echo "target: every ratio (our CPU time over the tool's; for TIFF over convert's, tiffcp's for information) <= 1.00;"
echo "largest: $worst"
