// The composites job of trelvik-cli done the way a user of a general-purpose
// image library would: read, cut the photo at its centre column, mirror each
// half onto the other side and write both results with the library's default
// encoder settings (JPEG quality set to trelvik-cli's, so sizes compare).
// One thread, like `trelvik-cli -j 1`. bench/cli_vs_opencv.sh times the two.
//
//   trelvik_opencv_composites OUT_DIR png|jpg QUALITY PHOTO...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// Columns [0, ceil(w/2)) kept, the first floor(w/2) of them mirrored to the
// right; the right result the other way round. Both as wide as the photo.
cv::Mat Composite(const cv::Mat& photo, bool left) {
  const int width = photo.cols;
  const int kept = (width + 1) / 2;
  const int mirrored = width / 2;
  cv::Mat flipped;
  cv::Mat result;
  if (left) {
    cv::flip(photo.colRange(0, mirrored), flipped, 1);
    cv::hconcat(photo.colRange(0, kept), flipped, result);
  } else {
    cv::flip(photo.colRange(width - mirrored, width), flipped, 1);
    cv::hconcat(flipped, photo.colRange(width - kept, width), result);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUT_DIR png|jpg QUALITY PHOTO...\n", argv[0]);
    return 2;
  }
  cv::setNumThreads(1);
  const std::filesystem::path outDir = argv[1];
  const std::string ext = argv[2];
  const int quality = std::atoi(argv[3]);
  std::vector<int> params;
  if (ext == "jpg") params = {cv::IMWRITE_JPEG_QUALITY, quality};
  int failed = 0;
  for (int i = 4; i < argc; ++i) {
    const cv::Mat photo = cv::imread(argv[i], cv::IMREAD_COLOR);
    if (photo.empty()) {
      std::fprintf(stderr, "error: %s: cannot read\n", argv[i]);
      ++failed;
      continue;
    }
    const std::string stem = std::filesystem::path(argv[i]).stem().string();
    for (const bool left : {true, false}) {
      const std::filesystem::path out = outDir / (stem + (left ? ".left." : ".right.") + ext);
      if (!cv::imwrite(out.string(), Composite(photo, left), params)) {
        std::fprintf(stderr, "error: %s: cannot write\n", out.c_str());
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}
