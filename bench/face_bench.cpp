// The face-aware axis on one core: loading the face models (once per
// process), and finding the face plus searching the axis on portraits of 1
// and 4 megapixels, upright and turned by 90 and 135 degrees (with white
// corners), as --auto does it (the largest face); and every face, as
// --faces all looks for them. Target: finding the face and searching the
// axis of the upright portraits at most 0.75 times the time of the cascades
// that came before (32.5 and 48.9 ms of CPU on the machine they were
// measured on), loading excluded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/face_axis.h"
#include "image/analysis/faces.h"
#include "image/codecs/decode_image.h"

namespace {

image::Surface Portrait() {
  std::ifstream in(std::string(TRELVIK_CLI_TEST_DATA) + "/vice-president-portrait.jpg", std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the portrait");
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return image::DecodeImage(bytes, 100'000'000);
}

// 1000 x 1000: the 1200 x 1200 portrait's middle. 2000 x 2000: that, with
// every pixel doubled.
// Turned by a multiple of 45 degrees about the middle: 90 and 180 exactly,
// the others to the nearest pixel with white corners.
image::Surface PortraitOf(int side, int turn = 0) {
  const image::Surface full = Portrait();
  const int scale = side / 1000, offset = (full.Width() - 1000) / 2;
  image::Surface out(side, side);
  const double a = image::Radians(turn), c = std::cos(a), s = std::sin(a), m = side / 2.0;
  for (int y = 0; y < side; ++y) {
    image::Pixel* row = out.Row(y);
    for (int x = 0; x < side; ++x) {
      // The upright pixel this one shows (the turn is clockwise as seen).
      const double dx = x + 0.5 - m, dy = y + 0.5 - m;
      const int ux = static_cast<int>(std::floor(m + c * dx + s * dy));
      const int uy = static_cast<int>(std::floor(m - s * dx + c * dy));
      const bool inside = ux >= 0 && uy >= 0 && ux < side && uy < side;
      row[x] = inside ? full.Row(offset + uy / scale)[offset + ux / scale] : 0xFFFFFFFFu;
    }
  }
  return out;
}

void BM_LoadFaceModels(benchmark::State& state) {
  for (auto _ : state) {
    const image::FaceFinder finder;
    benchmark::DoNotOptimize(&finder);
  }
}
BENCHMARK(BM_LoadFaceModels)->Unit(benchmark::kMillisecond);

void BM_FaceAndAxis(benchmark::State& state) {
  const image::Surface photo = PortraitOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const image::FaceFinder finder;
  state.SetLabel(std::to_string(photo.Width()) + "x" + std::to_string(photo.Height()) + " turned " +
                 std::to_string(state.range(1)));
  for (auto _ : state) {
    const std::vector<image::Face> faces = finder.Find(photo, image::FaceCount::Largest);
    if (faces.empty()) throw std::runtime_error("no face in the portrait");
    benchmark::DoNotOptimize(image::FindFaceAxis(photo, faces.front()));
  }
}
BENCHMARK(BM_FaceAndAxis)->ArgsProduct({{1000, 2000}, {0, 90, 135}})->Unit(benchmark::kMillisecond);

void BM_FindFacesOnly(benchmark::State& state) {
  const image::Surface photo = PortraitOf(static_cast<int>(state.range(0)));
  const image::FaceFinder finder;
  for (auto _ : state) benchmark::DoNotOptimize(finder.Find(photo, image::FaceCount::Largest));
}
BENCHMARK(BM_FindFacesOnly)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Every face, small ones included: the photo in tiles.
void BM_FindAllFaces(benchmark::State& state) {
  const image::Surface photo = PortraitOf(static_cast<int>(state.range(0)));
  const image::FaceFinder finder;
  for (auto _ : state) benchmark::DoNotOptimize(finder.Find(photo, image::FaceCount::All));
}
BENCHMARK(BM_FindAllFaces)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
