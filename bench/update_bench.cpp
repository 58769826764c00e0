// One update of the main window's pictures: clear Pic1 and draw the turned
// photo, clear Pic2 and mirror the right half, optionally fill the background.
#include <benchmark/benchmark.h>

#include "image/core/fill.h"
#include "image/core/mirror.h"
#include "image/core/plg_blt.h"
#include "image/core/rotate.h"
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

#ifdef TRELVIK_BENCH_LITERAL
#include "tests/support/oracle.h"
#endif
#ifdef TRELVIK_BENCH_ASSETS
#include "assets/assets.h"
#include "image/codecs/jpeg_decode.h"
#endif

namespace {

using namespace image;

constexpr int kWidth = 371;
constexpr int kHeight = 468;

// A stand-in for the built-in photo of the same size: smooth colour ramps with a textured
// ellipse, no pure white, so the fill has to work on the gaps the turn leaves.
Surface SyntheticPhoto() {
  Surface photo(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    Pixel* row = photo.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      const int dx = x - kWidth / 2, dy = y - kHeight / 2 + 30;
      const bool face = dx * dx * 9 + dy * dy * 4 < 140 * 140 * 9;
      const unsigned r = face ? 0xE0u - static_cast<unsigned>((x ^ y) & 0x1F) : static_cast<unsigned>(x * 200 / kWidth);
      const unsigned g = face ? 0xB0u : static_cast<unsigned>(y * 200 / kHeight);
      const unsigned b = face ? 0x90u : 0x60u;
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;  // 0xFFRRGGBB, each channel below 256
    }
  }
  return photo;
}

// The built-in photo when the pictures are compiled in, else the stand-in.
Surface Photo() {
#ifdef TRELVIK_BENCH_ASSETS
  Surface decoded = DecodeJpeg(assets::SourcePhoto());
  if (decoded.Width() == kWidth && decoded.Height() == kHeight) return decoded;
#endif
  return SyntheticPhoto();
}

struct Pictures {
  Surface photo = Photo();
  Surface pic1{kWidth, kHeight};
  Surface pic2{kWidth, kHeight};
};

void Update(Pictures& p, float angle, bool fill) { RunUpdate(p.photo, p.pic1, p.pic2, {angle, 0, Side::Right, fill}); }

void BM_Update(benchmark::State& state) {
  Pictures p;
  const auto angle = static_cast<float>(state.range(0));
  const bool fill = state.range(1) != 0;
  for (auto _ : state) {
    Update(p, angle, fill);
    benchmark::DoNotOptimize(p.pic2.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Update)->ArgNames({"angle", "fill"})->ArgsProduct({{0, 1, 30, 90}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The steps of an update on their own.
void BM_ClearAndDraw(benchmark::State& state) {
  Pictures p;
  const RotationPoints points = TurnCorners({kWidth, kHeight}, 0, 0, static_cast<float>(state.range(0)));
  for (auto _ : state) {
    p.pic1.Fill(kWhite);
    BlitParallelogram(p.pic1, points.corners, p.photo, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(p.pic1.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearAndDraw)->ArgName("angle")->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_Clear(benchmark::State& state) {
  Pictures p;
  for (auto _ : state) {
    p.pic1.Fill(kWhite);
    benchmark::DoNotOptimize(p.pic1.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
  Pictures p;
  const RotationPoints points = TurnCorners({kWidth, kHeight}, 0, 0, static_cast<float>(state.range(0)));
  for (auto _ : state) {
    BlitParallelogram(p.pic1, points.corners, p.photo, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(p.pic1.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Draw)->ArgName("angle")->Arg(0)->Arg(1)->Arg(30)->Arg(90)->Unit(benchmark::kMicrosecond);

void BM_ClearAndMirror(benchmark::State& state) {
  Pictures p;
  Update(p, 30.0f, false);
  for (auto _ : state) {
    p.pic2.Fill(kWhite);
    MirrorHalf(p.pic1, p.pic2, kWidth, kHeight, Side::Right);
    benchmark::DoNotOptimize(p.pic2.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearAndMirror)->Unit(benchmark::kMicrosecond);

void BM_Fill(benchmark::State& state) {
  Pictures p;
  Update(p, static_cast<float>(state.range(0)), false);
  const Surface mirrored = p.pic2;
  for (auto _ : state) {
    state.PauseTiming();
    p.pic2 = mirrored;
    state.ResumeTiming();
    FillBackground(p.pic2, kWidth, kHeight);
    benchmark::DoNotOptimize(p.pic2.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fill)->ArgName("angle")->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

#ifdef TRELVIK_BENCH_LITERAL
// The same update with one drawing call per pixel access, for comparison.
void BM_UpdateLiteral(benchmark::State& state) {
  Pictures p;
  oracle::UpdateInputs inputs;
  inputs.angle = static_cast<float>(state.range(0));
  inputs.fill = state.range(1) != 0;
  PictureSize size;
  for (auto _ : state) {
    oracle::RenderUpdateLiteral(&p.photo, p.pic1, p.pic2, inputs, size);
    benchmark::DoNotOptimize(p.pic2.Data());
  }
}
BENCHMARK(BM_UpdateLiteral)->ArgNames({"angle", "fill"})->Args({30, 1})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
