// The face-aware axis on one core: loading the face models (once per
// process), and finding the face plus searching the axis on portraits of 1
// and 4 megapixels (targets: 60 and 120 ms, loading excluded).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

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
image::Surface PortraitOf(int side) {
  const image::Surface full = Portrait();
  const int scale = side / 1000, offset = (full.Width() - 1000) / 2;
  image::Surface out(side, side);
  for (int y = 0; y < side; ++y) {
    const image::Pixel* in = full.Row(offset + y / scale) + offset;
    image::Pixel* row = out.Row(y);
    for (int x = 0; x < side; ++x) row[x] = in[x / scale];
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
  const image::Surface photo = PortraitOf(static_cast<int>(state.range(0)));
  const image::FaceFinder finder;
  state.SetLabel(std::to_string(photo.Width()) + "x" + std::to_string(photo.Height()));
  for (auto _ : state) {
    const std::vector<image::Face> faces = finder.Find(photo);
    if (faces.empty()) throw std::runtime_error("no face in the portrait");
    benchmark::DoNotOptimize(image::FindFaceAxis(photo, faces.front()));
  }
}
BENCHMARK(BM_FaceAndAxis)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FindFacesOnly(benchmark::State& state) {
  const image::Surface photo = PortraitOf(static_cast<int>(state.range(0)));
  const image::FaceFinder finder;
  for (auto _ : state) benchmark::DoNotOptimize(finder.Find(photo));
}
BENCHMARK(BM_FindFacesOnly)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
