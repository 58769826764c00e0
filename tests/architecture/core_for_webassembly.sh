#!/usr/bin/env bash
# Compiles every source of the drawing core (image/core) with Emscripten's
# em++, as a WebAssembly build of the review page would: the core must build
# there unchanged, with nothing but itself and the standard library.
#
#   tests/architecture/core_for_webassembly.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
command -v em++ >/dev/null || { echo "em++ not found: install emscripten (scripts/deps.sh)" >&2; exit 1; }
# Debian's emscripten finds its JavaScript tools' modules (acorn) there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
out=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-core-wasm.XXXXXX")
trap 'rm -rf "$out"' EXIT
status=0
for source in "$source_dir"/image/core/*.cpp; do
  name=$(basename "$source" .cpp)
  if ! em++ -std=c++20 -O1 -Wall -Wextra -Werror -I "$source_dir" -c "$source" -o "$out/$name.o"; then
    echo "image/core/$name.cpp does not compile for WebAssembly" >&2
    status=1
  fi
done
[[ $status -eq 0 ]] && emar rcs "$out/libtrelvik_image_core.a" "$out"/*.o && echo "image/core: $(ls "$out"/*.o | wc -l) sources compiled for WebAssembly"
exit $status
