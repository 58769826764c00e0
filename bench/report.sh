#!/usr/bin/env bash
# Every performance target in one run: the update against the library warp and
# the copy of four surfaces, instructions per update, scroll-to-paint, start-up
# and resident memory against a bare Qt window, the face finder and the --auto
# batch, trelvik-cli against the same job done with OpenCV (camera portraits of
# 1 to 3 megapixels, a generated large set, a 50-megapixel photo: time and
# peak memory), the peak memory of 2,000 inputs against 200, and the decoding of
# each format read against the format's own command-line decoder, and the
# review page's update in WebAssembly against the native one. Builds nothing:
# pass the build folder (default: build) configured with -DTRELVIK_BENCH=ON
# and built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${1:-build}"
export QT_QPA_PLATFORM=offscreen
# Qt warns on every start without it.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/trelvik-xdg.XXXXXX")
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# Repetitions interleaved at random, so that a slow spell of the machine
# weighs on the update and its yardsticks alike.
echo "=== $build/bench/trelvik_pipeline_vs_warp_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true"
"$build/bench/trelvik_pipeline_vs_warp_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_color=false | sed -n '/^Update time against/,$p'

echo
echo "=== bench/instructions.sh $build"
bench/instructions.sh "$build"

echo
echo "=== $build/bench/ui/trelvik_ui_bench"
"$build/bench/ui/trelvik_ui_bench" --benchmark_color=false --benchmark_counters_tabular=true | sed -n '/^Benchmark/,$p'

echo
echo "=== $build/bench/trelvik_face_bench (one core)"
taskset -c 0 "$build/bench/trelvik_face_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false | sed -n '/^Benchmark/,$p'

echo
echo "=== bench/face_batch.sh $build"
bench/face_batch.sh "$build"

echo
echo "=== bench/cli_vs_opencv.sh $build"
bench/cli_vs_opencv.sh "$build"

echo
echo "=== bench/cli_batch_bench.py $build/cli/trelvik-cli"
bench/cli_batch_bench.py "$build/cli/trelvik-cli" || echo "(a target missed: see the figures above)"

echo
echo "=== bench/decode_sequence_memory.sh $build"
bench/decode_sequence_memory.sh "$build" || echo "(a target missed: see the figure above)"

echo
echo "=== bench/formats_decode.sh $build"
bench/formats_decode.sh "$build"

echo
echo "=== bench/web_update.sh $build"
bench/web_update.sh "$build"
