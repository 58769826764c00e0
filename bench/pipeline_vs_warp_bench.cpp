// The whole update against two yardsticks on the built-in photo: a library's
// nearest-neighbour affine warp of the same parallelogram, and a plain copy of
// the four surfaces an update touches. Prints the time ratios after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/opencv_warp.h"
#include "bench/pipeline_update.h"

namespace {

using trelvik::bench::kPicHeight;
using trelvik::bench::kPicWidth;

// Both the registration and the ratio table loop over these arrays, so a value added here gets its
// benchmarks and its table rows together.
constexpr float kAngles[] = {0.0f, 1.0f, 30.0f, 90.0f};
constexpr int kShifts[] = {0, 25};

// PrintRatios looks times up by these exact strings, so they must match the registered names; the
// angle is cut to an int, so 30.0f with shift 25 and fill on gives
// "Update/fill:1/angle:30/shift:25".
std::string UpdateName(float angle, int shift, bool fill) {
  return "Update/fill:" + std::to_string(fill ? 1 : 0) + "/angle:" + std::to_string(static_cast<int>(angle)) +
         "/shift:" + std::to_string(shift);
}

std::string WarpName(float angle, int shift) {
  return "WarpNearest/angle:" + std::to_string(static_cast<int>(angle)) + "/shift:" + std::to_string(shift);
}

const char* const kCopyName = "Memcpy4Surfaces";

// Median real time per benchmark, in microseconds, when repetitions are asked
// for; otherwise the single run's time.
class TimeCollector : public benchmark::ConsoleReporter {
 public:
  // Each run is recorded and then passed on unchanged to the console reporter. Of the aggregates
  // only the median is kept; of the plain runs only the first seen under a name, so with
  // repetitions the first repetition stays in singles_.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The adjusted time is in the run's own unit; dividing by that unit's multiplier gives
      // seconds, and 1e6 turns them into microseconds, so 250 in kMicrosecond stays 250.
      const double micros = run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = micros;
      } else if (!singles_.contains(name)) {
        singles_[name] = micros;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Negative when the benchmark did not run (filtered out).
  double Micros(const std::string& name) const {
    // A median wins over a single run, so repeated runs report their median.
    if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
    if (const auto it = singles_.find(name); it != singles_.end()) return it->second;
    return -1.0;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

void PrintRatios(const TimeCollector& times) {
  // With the copy filtered out this is -1, and every a/c ratio prints as 0.
  const double copy = times.Micros(kCopyName);
  std::printf("\nUpdate time against the warp (a/b) and the copy of four surfaces (a/c)%s\n",
              copy > 0 ? "" : " -- copy not run");
  std::printf("%-6s %-6s %-5s %12s %12s %12s %8s %8s\n", "angle", "shift", "fill", "update us", "warp us", "copy us",
              "a/b", "a/c");
  for (const bool fill : {false, true}) {
    for (const float angle : kAngles) {
      for (const int shift : kShifts) {
        const double update = times.Micros(UpdateName(angle, shift, fill));
        const double warp = times.Micros(WarpName(angle, shift));
        // Only a missing update skips a row; a missing warp shows -1 and an a/b of 0.
        if (update < 0) continue;
        std::printf("%-6d %-6d %-5s %12.1f %12.1f %12.1f %8.3f %8.3f\n", static_cast<int>(angle), shift,
                    fill ? "on" : "off", update, warp, copy, warp > 0 ? update / warp : 0.0,
                    copy > 0 ? update / copy : 0.0);
      }
    }
  }
  std::printf("Targets: update with fill at angle 30 <= 0.5 x warp and <= 4 x copy.\n");
}

struct Inputs {
  // Decoded once and reached by reference from every benchmark lambda, so it must live until the
  // benchmarks have run, as it does in main.
  image::Surface photo = trelvik::bench::BuiltInPhoto();
};

void RegisterAll(Inputs& in) {
  for (const bool fill : {false, true}) {
    for (const float angle : kAngles) {
      for (const int shift : kShifts) {
        benchmark::RegisterBenchmark(UpdateName(angle, shift, fill).c_str(), [&in, angle, shift,
                                                                              fill](benchmark::State& state) {
          // Made before the timed loop, so allocating the surfaces is not part of the time.
          trelvik::bench::UpdateSurfaces surfaces;
          for (auto _ : state) {
            trelvik::bench::RunUpdate(in.photo, surfaces, angle, shift, fill);
            // These keep the written pixels from being optimised away as unused.
            benchmark::DoNotOptimize(surfaces.pic2.Data());
            benchmark::ClobberMemory();
          }
        })->Unit(benchmark::kMicrosecond);
      }
    }
  }
  for (const float angle : kAngles) {
    for (const int shift : kShifts) {
      benchmark::RegisterBenchmark(WarpName(angle, shift).c_str(), [&in, angle, shift](benchmark::State& state) {
        // Built outside the loop, so the matrix is computed once and only the warp itself is
        // timed.
        trelvik::bench::OpenCvWarp warp(in.photo, angle, shift);
        for (auto _ : state) {
          warp.Run();
          benchmark::DoNotOptimize(warp.Result().data);
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark(kCopyName, [](benchmark::State& state) {
    // 371 x 468 x 4 = 694,512 bytes, once for each of the four surfaces an update touches.
    constexpr std::size_t kBytes = std::size_t{kPicWidth} * kPicHeight * sizeof(image::Pixel);
    std::vector<std::vector<unsigned char>> from(4, std::vector<unsigned char>(kBytes, 0x5A));
    std::vector<std::vector<unsigned char>> to(4, std::vector<unsigned char>(kBytes, 0));
    for (auto _ : state) {
      for (std::size_t i = 0; i < from.size(); ++i) std::memcpy(to[i].data(), from[i].data(), kBytes);
      benchmark::DoNotOptimize(to.front().data());
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // One thread, so the warp's time compares with the single-threaded update.
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Inputs inputs;
  RegisterAll(inputs);
  // PrintRatios reads only what this reporter kept, so it can still run after Shutdown.
  TimeCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintRatios(reporter);
  return 0;
}
