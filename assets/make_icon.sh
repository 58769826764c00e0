#!/usr/bin/env bash
# Makes the program's icon, assets/icons/trelvik-{256,48}.png: the face of the
# first slideshow sample (already symmetric), cut square about its axis.
# Needs ImageMagick. The results are checked in; the build does not run it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# demo_0.jpg is 480 pixels wide: the 256-pixel square from column 112 is
# centred on the mirror axis, so the icon is symmetric too.
convert pictures/demo_0.jpg -crop 256x256+112+4 +repage -strip \
  -define png:exclude-chunks=date,time icons/trelvik-256.png
convert icons/trelvik-256.png -filter Lanczos -resize 48x48 -strip \
  -define png:exclude-chunks=date,time icons/trelvik-48.png
