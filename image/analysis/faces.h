#pragma once
// Faces in a photo: where each is (a box) and, when they can be told, where
// its eyes are. Found with OpenCV's frontal-face and eye cascades (the
// "haarcascade" models of opencv-data, under the Intel open-source licence,
// BSD-like, and its "lbpcascade_frontalface_improved", 3-clause BSD, for a
// first quick look), on a reduced copy of the photo for speed; every position is
// given back in the full photo's pixels.
//
// Coordinates: photo pixel (x, y) covers [x, x + 1) x [y, y + 1), x to the
// right and y downwards, as in symmetry_score.h. Points are continuous.
//
// The models are loaded once; one finder serves every worker thread (the
// cascades keep scratch state, so calls take turns on a lock: a detection on
// the reduced copy takes a few milliseconds).
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/core/surface.h"

namespace cv {
template <typename T>
class Rect_;
using Rect = Rect_<int>;
}  // namespace cv

namespace image {

struct FaceBox {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Eyes {
  PointF left, right;  // as seen in the photo: `left` has the smaller x
  PointF Middle() const { return {(left.x + right.x) / 2, (left.y + right.y) / 2}; }
  double Distance() const;
  // The turn, in the drawing's convention (degrees, clockwise positive), that
  // brings the eye line level.
  double LevellingAngle() const;
};

struct Face {
  FaceBox box;
  std::optional<Eyes> eyes;
  // Where the eyes' midpoint probably is: between the eyes when both were
  // found, else on the box's centre line at the height of the one eye found,
  // or 38 % down the box (where the face cascade puts the eyes).
  PointF EyesEstimate() const;
  std::optional<PointF> oneEye;  // when only one was found
};

class FaceFinder {
 public:
  // The folder where Debian's opencv-data puts the cascades.
  static std::filesystem::path DefaultModelFolder();
  // Throws std::runtime_error naming the file when a model cannot be loaded.
  explicit FaceFinder(const std::filesystem::path& modelFolder = DefaultModelFolder());
  ~FaceFinder();
  FaceFinder(const FaceFinder&) = delete;
  FaceFinder& operator=(const FaceFinder&) = delete;

  // Every face found, largest first.
  std::vector<Face> Find(const Surface& photo) const;
  // What the report names as the detector.
  static const char* Name();

 private:
  struct Models;
  // Both eyes, or nothing (and the one eye found, if any, in `oneEye`).
  std::optional<Eyes> EyesIn(const Surface& photo, const cv::Rect& box, std::optional<PointF>& oneEye) const;

  std::unique_ptr<Models> models_;
  mutable std::mutex mutex_;
};

}  // namespace image
