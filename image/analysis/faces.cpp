#include "image/analysis/faces.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>
#include <thread>

#include "image/analysis/affine_view.h"
#include "image/analysis/blaze_face.h"
#include "image/analysis/face_filter.h"
#include "image/analysis/face_models.h"
#include "image/analysis/face_search_plan.h"

namespace image {
namespace {

// The sides of the two networks' inputs (blaze_face.h).
constexpr int kSide128 = 128, kSide256 = 256;

// Networks of each size a finder builds at most: one per core, as many as
// workers that run at once.
int MostNetworks() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace

std::optional<Eyes> Face::EyePair() const {
  if (!landmarks) return std::nullopt;
  return Eyes{landmarks->leftEye, landmarks->rightEye};
}

PointF Face::EyesEstimate() const {
  if (landmarks) return EyePair()->Middle();
  const PointF centre = Centre();
  const PointF below = Affine::Turning(roll)({0, -0.12 * box.height});
  return {centre.x + below.x, centre.y + below.y};
}

double Eyes::Distance() const { return std::hypot(right.x - left.x, right.y - left.y); }

double Eyes::LevellingAngle() const { return image::LevellingAngle(left, right); }

FaceFinder::FaceFinder() : FaceFinder(models::FaceModel128(), models::FaceModel256()) {}

FaceFinder::FaceFinder(std::span<const std::uint8_t> model128, std::span<const std::uint8_t> model256)
    : network128_(std::make_unique<BlazeFace>(model128, kSide128, "the 128-pixel face model", MostNetworks())),
      model256_(model256) {
  // The 128-pixel network runs on every photo: tried now.
  network128_->Check();
}

FaceFinder::~FaceFinder() = default;

const char* FaceFinder::Name() { return "blazeface-128+256"; }

// Only --faces all uses it: loaded on its first use, and tried then.
const BlazeFace& FaceFinder::Network256() const {
  std::call_once(network256Loaded_, [&] {
    auto network = std::make_unique<BlazeFace>(model256_, kSide256, "the 256-pixel face model", MostNetworks());
    network->Check();
    network256_ = std::move(network);
  });
  return *network256_;
}

std::vector<Face> FaceFinder::Find(const Surface& photo, FaceCount count, FacesLeftOut* leftOut) const {
  if (photo.Width() < 8 || photo.Height() < 8) return {};
  const std::vector<Candidate> found = count == FaceCount::Largest ? SearchForLargest(*network128_, photo)
                                                                   : SearchForEvery(*network128_, Network256(), photo);
  return KeptFaces(found, photo.Width(), photo.Height(), leftOut);
}

}  // namespace image
