// Runs N nearest-neighbour library warps of the same parallelogram as the
// update driver, for the same instruction-count difference.
#include <cstdio>
#include <cstdlib>

#include <opencv2/core.hpp>

#include "bench/opencv_warp.h"

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
  image::Surface photo = trelvik::bench::BuiltInPhoto();
  trelvik::bench::OpenCvWarp warp(photo, 30.0f, 25);
  for (long i = 0; i < count; ++i) warp.Run();
  const cv::Mat& result = warp.Result();
  std::printf("%ld warps, centre pixel %08x\n", count, result.at<unsigned>(result.rows / 2, result.cols / 2));
  return 0;
}
