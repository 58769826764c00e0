// trelvik-cli's pixel work on one core: the automatic axis of a 371 x 468
// photo (alone and with everything else an input needs in memory), and one
// render of each of the free photos' sizes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/symmetry_score.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "image/core/update_pipeline.h"

namespace {

constexpr std::uint64_t kLimit = 100'000'000;

std::vector<std::uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(TRELVIK_CLI_TEST_DATA) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in photo as it is: the face about 4 degrees off and 7 pixels
// left of the centre.
void BM_AutoAxis(benchmark::State& state) {
  const image::Surface photo = image::DecodeImage(assets::SourcePhoto(), kLimit);
  for (auto _ : state) {
    benchmark::DoNotOptimize(image::FindAxis(photo));
  }
}
BENCHMARK(BM_AutoAxis)->Unit(benchmark::kMillisecond);

// What --auto does for one 371 x 468 JPEG short of the file system: decode,
// search, draw, both results, the scores, and PNG encoding of both results.
void BM_AutoWholeInput(benchmark::State& state) {
  const assets::Bytes jpeg = assets::SourcePhoto();
  for (auto _ : state) {
    const image::Surface photo = image::DecodeImage(jpeg, kLimit);
    const std::optional<image::Axis> axis = image::FindAxis(photo);
    image::Surface modified(photo.Width(), photo.Height());
    image::Surface result(photo.Width(), photo.Height());
    for (const image::Side side : {image::Side::Left, image::Side::Right}) {
      image::RunUpdate(photo, modified, result, image::DrawingSettings(*axis, side));
      benchmark::DoNotOptimize(image::EncodePng(result));
    }
    benchmark::DoNotOptimize(image::MirrorDifference(photo) + image::MirrorDifference(modified));
  }
}
BENCHMARK(BM_AutoWholeInput)->Unit(benchmark::kMillisecond);

// One render (modified photo, one result, background fill) at each free
// photo's own size.
void BM_Render(benchmark::State& state, const std::string& name) {
  const image::Surface photo = image::DecodeImage(ReadData(name), kLimit);
  state.SetLabel(std::to_string(photo.Width()) + "x" + std::to_string(photo.Height()));
  for (auto _ : state) {
    image::Surface modified(photo.Width(), photo.Height());
    image::Surface result(photo.Width(), photo.Height());
    image::RunUpdate(photo, modified, result, {7.0f, 12, image::Side::Left, true});
    benchmark::DoNotOptimize(result.Data());
  }
}
BENCHMARK_CAPTURE(BM_Render, astronaut, std::string("astronaut.png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, chelsea, std::string("chelsea.png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Render, camera, std::string("camera.png"))->Unit(benchmark::kMillisecond);

}  // namespace
