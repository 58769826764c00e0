#pragma once
// Faces in a photo, at any turn and any size from 16 pixels between the
// eyes (20 for the largest; on large photos from a share of the longer side,
// see FaceCount):
// where each is, how sure the detector is, its key points (eyes, nose tip,
// mouth, ears), the head's roll and, roughly, its yaw. Found with
// MediaPipe's BlazeFace networks (blaze_face.h; the model files are compiled
// into the program), in three steps (face_search_plan.h):
//
//   - the whole photo shrunk to 128 x 128 pixels, upright and turned by 90,
//     180 and 270 degrees (the network sees faces up to about 45 degrees
//     from upright), for faces with the eyes 6 % or more of the photo's
//     longer side apart;
//   - when every face is wanted or the whole photo showed none: the photo
//     in tiles at a scale that brings eyes 16 pixels apart (20 for the
//     largest face) to 8 pixels apart (at most 5 tiles along a side).
//     For every face, tiles of
//     256 x 256 pixels for the 256-pixel network, upright and as the faces
//     already found stand, or at all four turns when none was found; for the
//     largest, tiles of 128 x 128 pixels, upright only, each face they show
//     then tried at every quarter turn when read upright;
//   - each face found read again (roll_refinement.h): cut out from the full
//     photo turned upright about its middle, at 128 x 128 pixels; its key
//     points are the ones given back, and a face this reading does not
//     confirm is dropped (face_filter.h drops those no axis can be found
//     for).
//
// A face seen in several tiles or turns is kept once: the best-scored.
//
// Coordinates: photo pixel (x, y) covers [x, x + 1) x [y, y + 1), x to the
// right and y downwards, as in symmetry_score.h. Points are continuous.
//
// The models are loaded once per finder, the 256-pixel one only when every
// face is first wanted; one finder serves every worker thread (each call
// takes a network of its own from a small pool).
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/core/surface.h"

namespace image {

class BlazeFace;

struct FaceBox {
  int left = 0, top = 0, width = 0, height = 0;
};

// Left and right are as seen in the photo with the face turned upright: for
// a face standing upright `left` has the smaller x, for one upside down the
// larger.
struct Eyes {
  PointF left, right;
  PointF Middle() const { return {(left.x + right.x) / 2, (left.y + right.y) / 2}; }
  double Distance() const;
  // The turn, in the drawing's convention (degrees, clockwise positive), that
  // brings the eye line level with `left` on the left: -180..180.
  double LevellingAngle() const;
};

// A face's key points in photo pixels, named as `Eyes` names the eyes. The
// ears are the tragions (the small flap in front of the ear canal); on a
// head turned to one side the far one is the network's guess.
struct Landmarks {
  PointF leftEye, rightEye, nose, mouth, leftEar, rightEar;
};

struct Face {
  // The face's square (from the eyebrows to the chin, cheek to cheek) as it
  // stands when the face is turned upright about the square's middle: on a
  // face with a roll the square drawn in the photo is this one turned by
  // `roll` about its middle.
  FaceBox box;
  double score = 0;  // the detector's confidence, 0..1
  // The key points, when the detector gives them.
  std::optional<Landmarks> landmarks;
  // The head's turn in the photo: degrees, clockwise as seen positive,
  // -180..180, 0 for a face upright (the eye line level, the mouth below).
  double roll = 0;
  // The head turned to one side, from the nose tip's place between the ears:
  // degrees, positive when the face looks towards the photo's right. Unset
  // only when the key points do not allow it (ears the wrong way round).
  std::optional<double> yaw;

  // Both eyes, from the landmarks.
  std::optional<Eyes> EyePair() const;
  PointF Centre() const { return {box.left + box.width / 2.0, box.top + box.height / 2.0}; }
  // Where the eyes' midpoint is: between the eyes when known, else on the
  // box's centre line 38 % down the upright box.
  PointF EyesEstimate() const;
};

// Faces found and left out: true profiles (one eye hidden behind the nose,
// face_pose.h IsProfile), whose halves have no mirror axis to find.
struct FacesLeftOut {
  int profiles = 0;
};

enum class FaceCount {
  // The largest face is wanted: the tiles only when the whole photo shows
  // none, for faces down to 20 pixels between the eyes on photos up to
  // 1280 pixels on the longer side, a 64th of it beyond. Uses the 128-pixel
  // network only.
  Largest,
  // Every face down to 16 pixels between the eyes on photos up to 2048
  // pixels on the longer side, a 128th of it beyond.
  All,
};

class FaceFinder {
 public:
  // Eyes this many pixels apart or more are found wherever they are (on
  // photos up to the size FaceCount gives): every face, and the largest.
  static constexpr int kSmallestEyeDistance = 16;
  static constexpr int kSmallestLargestEyeDistance = 20;

  // The model files compiled into the program. Throws std::runtime_error
  // naming the model when the 128-pixel one cannot be loaded (the 256-pixel
  // one is loaded on its first use, see Find).
  FaceFinder();
  // Models given as the bytes of their ONNX files: the 128-pixel network
  // (the whole photo, the upright readings and the tiles for the largest
  // face) and the 256-pixel one (the tiles for every face).
  FaceFinder(std::span<const std::uint8_t> model128, std::span<const std::uint8_t> model256);
  ~FaceFinder();
  FaceFinder(const FaceFinder&) = delete;
  FaceFinder& operator=(const FaceFinder&) = delete;

  // Every face found with both eyes showing, each once, largest first; the
  // profiles left out are counted in `leftOut`. Throws std::runtime_error
  // naming the 256-pixel model when it cannot be loaded or does not run on
  // its first use (FaceCount::All).
  std::vector<Face> Find(const Surface& photo, FaceCount count = FaceCount::All, FacesLeftOut* leftOut = nullptr) const;
  // What the report names as the detector.
  static const char* Name();

 private:
  const BlazeFace& Network256() const;

  std::unique_ptr<BlazeFace> network128_;
  std::span<const std::uint8_t> model256_;
  mutable std::once_flag network256Loaded_;
  mutable std::unique_ptr<BlazeFace> network256_;
};

}  // namespace image
