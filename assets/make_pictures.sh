#!/usr/bin/env bash
# Remakes the six built-in pictures in assets/pictures/ from the free source
# photographs (see SOURCES.md). The build never runs this: the JPEGs are
# checked in, and this script is only how they were made.
#
#   assets/make_pictures.sh [PHOTO_DIR]
#
# PHOTO_DIR defaults to the folder `shared/photos` beside the repository.
# Needs ImageMagick (convert), cjpeg from libjpeg-turbo-progs and a built
# trelvik-cli, which does the mirroring of the samples: the slideshow shows
# what the program makes. TRELVIK_CLI names the binary; by default the first
# of build-cli/, build/ and build-run/ that has one. The same tool versions give
# byte-identical files.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
photos=${1:-"$repo/../shared/photos"}
out="$repo/assets/pictures"

for tool in convert cjpeg; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
cli=${TRELVIK_CLI:-}
if [[ -z "$cli" ]]; then
  for candidate in "$repo/build-cli/cli/trelvik-cli" "$repo/build/cli/trelvik-cli" "$repo/build-run/cli/trelvik-cli"; do
    [[ -x "$candidate" ]] && { cli=$candidate; break; }
  done
fi
[[ -n "$cli" && -x "$cli" ]] ||
  { echo "missing trelvik-cli: build it (cmake --build build --target trelvik-cli) or set TRELVIK_CLI" >&2; exit 1; }
for photo in astronaut.png chelsea.png camera.png; do
  [[ -r "$photos/$photo" ]] || { echo "missing photo: $photos/$photo" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# One thread and a fixed filter keep ImageMagick's output reproducible.
export MAGICK_THREAD_LIMIT=1
im() { convert "$@"; }
resize_opts=(-filter Lanczos)

# Makes a picture of WIDTH x HEIGHT symmetric about its centre column with
# trelvik-cli, from a scaled picture one pixel wider and taller: the program
# mirrors columns x and width - x and never writes row 0 and column 0 (they
# stay white), so that row and column are cut off afterwards, which leaves
# columns x and WIDTH - 1 - x equal.
mirror_half() {
  local in=$1 side=$2 width=$3 height=$4 out_file=$5
  local name
  name=$(basename "$in" .png)
  "$cli" "$in" --side "$side" -o "$work" --force >/dev/null 2>"$work/cli.log" ||
    { cat "$work/cli.log" >&2; exit 1; }
  im "$work/$name.$side.png" -crop "${width}x${height}+1+1" +repage "$out_file"
}

# cjpeg writes a JFIF 1.01 header with an aspect ratio only (units 0, 1:1);
# the pictures record a density in dots per inch, so patch units and both
# densities in place (header bytes 13 to 17).
set_density_dpi() {
  local file=$1 dpi=$2
  [[ "$(head -c 13 "$file" | tail -c 7 | od -An -tx1 | tr -d ' \n')" == "4a464946000101" ]] ||
    { echo "$file: no JFIF 1.01 header where expected" >&2; exit 1; }
  local hi lo
  hi=$(printf '%02x' $((dpi >> 8)))
  lo=$(printf '%02x' $((dpi & 255)))
  printf "\\x01\\x$hi\\x$lo\\x$hi\\x$lo" | dd of="$file" bs=1 seek=13 conv=notrunc status=none
}

# encode PPM JPEG QUALITY baseline|progressive DPI
encode() {
  local ppm=$1 jpg=$2 quality=$3 coding=$4 dpi=$5
  local mode=()
  [[ "$coding" == progressive ]] && mode=(-progressive)
  cjpeg -quality "$quality" -baseline -optimize "${mode[@]}" -sample 2x2,1x1,1x1 \
    -dct int -outfile "$jpg" "$ppm"
  set_density_dpi "$jpg" "$dpi"
}

# Every picture goes through a 3-channel PPM, so the grey photograph also
# becomes a three-component (YCbCr) JPEG.
to_ppm() { im "$1" -colorspace sRGB -type TrueColor "ppm:$2"; }

# The source photo: the astronaut's portrait, turned 4 degrees clockwise about
# her face and cut so that the face axis sits about 7 pixels left of the
# centre column. The operator has something to straighten and to shift.
im "$photos/astronaut.png" -virtual-pixel Edge -distort SRT "224.5,120 1 4" \
  -crop 300x378+80+12 +repage "${resize_opts[@]}" -resize '371x468!' "$work/source.png"
to_ppm "$work/source.png" "$work/source.ppm"
encode "$work/source.ppm" "$out/source_photo.jpg" 82 baseline 72

# The samples: cut around the face axis (x 225 on the astronaut, 255 on the
# cat; the tripod column, x 293, for the camera man), scaled to one pixel more
# than the final size, then mirrored there by trelvik-cli so that the result
# is exactly symmetric.
# index photo crop side width height quality coding dpi
samples=(
  "0 astronaut.png 384x512+33+0 left 480 640 84 baseline 72"
  "1 astronaut.png 416x512+17+0 right 975 1200 92 baseline 72"
  "2 chelsea.png 271x300+120+0 left 217 240 69 baseline 72"
  "3 chelsea.png 257x300+127+0 right 662 772 91 baseline 300"
  "4 camera.png 428x512+79+0 left 354 423 85 progressive 72"
)
for sample in "${samples[@]}"; do
  read -r index photo crop side width height quality coding dpi <<<"$sample"
  im "$photos/$photo" -crop "$crop" +repage "${resize_opts[@]}" -resize "$((width + 1))x$((height + 1))!" \
    "$work/scaled_$index.png"
  mirror_half "$work/scaled_$index.png" "$side" "$width" "$height" "$work/mirrored_$index.png"
  to_ppm "$work/mirrored_$index.png" "$work/demo_$index.ppm"
  encode "$work/demo_$index.ppm" "$out/demo_$index.jpg" "$quality" "$coding" "$dpi"
done

for jpg in "$out"/source_photo.jpg "$out"/demo_?.jpg; do
  identify -format '%f: %wx%h %[jpeg:sampling-factor] %[interlace] %x x %y, ' "$jpg"
  stat -c '%s bytes' "$jpg"
done
