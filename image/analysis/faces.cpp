#include "image/analysis/faces.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace image {
namespace {

// Faces are looked for on a copy about this many pixels on its longer side,
// down to a twelfth of it (two people side by side are each about a tenth of
// such a photo); smaller copies or coarser steps moved the boxes enough to
// lose an eye of the portrait in the tests. Eyes are looked for in the face
// cut out again from the full photo at this width.
constexpr int kSearchSide = 360;
constexpr int kFaceCutWidth = 192;
constexpr int kMinFace = 30;  // pixels of the reduced copy
constexpr double kFaceScaleStep = 1.15;
constexpr double kRoll = 15;  // degrees
constexpr const char* kFaceModel = "haarcascade_frontalface_alt2.xml";
constexpr const char* kEyeModel = "haarcascade_eye_tree_eyeglasses.xml";
// Finds eyes the first misses (narrowed by a broad smile, say), with more
// false ones: asked only for a half of the face where the first found none.
constexpr const char* kSecondEyeModel = "haarcascade_eye.xml";

// Grey copy of a region of the photo scaled by `scale` (< 1 shrinks by area
// averaging).
cv::Mat GreyCopy(const Surface& photo, cv::Rect region, double scale, bool equalize) {
  const cv::Mat bgra(photo.Height(), photo.Width(), CV_8UC4, const_cast<Pixel*>(photo.Data()),
                     static_cast<std::size_t>(photo.Stride()) * sizeof(Pixel));
  cv::Mat grey;
  cv::cvtColor(bgra(region), grey, cv::COLOR_BGRA2GRAY);
  if (std::abs(scale - 1.0) > 1e-9) {
    cv::Mat scaled;
    cv::resize(grey, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    grey = scaled;
  }
  if (equalize) cv::equalizeHist(grey, grey);
  return grey;
}

PointF Centre(const cv::Rect& r) { return {r.x + r.width / 2.0, r.y + r.height / 2.0}; }

}  // namespace

PointF Face::EyesEstimate() const {
  if (eyes) return eyes->Middle();
  const double x = box.left + box.width / 2.0;
  return {x, oneEye ? oneEye->y : box.top + 0.38 * box.height};
}

double Eyes::Distance() const { return std::hypot(right.x - left.x, right.y - left.y); }

double Eyes::LevellingAngle() const {
  return std::atan2(-(right.y - left.y), right.x - left.x) * 180.0 / std::numbers::pi;
}

struct FaceFinder::Models {
  cv::CascadeClassifier face, eye, secondEye;
};

std::filesystem::path FaceFinder::DefaultModelFolder() { return TRELVIK_FACE_MODELS; }

const char* FaceFinder::Name() { return "opencv-haar-frontalface-alt2+eye-tree-eyeglasses"; }

FaceFinder::FaceFinder(const std::filesystem::path& modelFolder) : models_(std::make_unique<Models>()) {
  // The callers already work on one photo per core; OpenCV's own threads
  // would only contend with them (and cost a third more time on one core).
  cv::setNumThreads(1);
  for (auto [model, name] : {std::pair{&models_->face, kFaceModel}, std::pair{&models_->eye, kEyeModel},
                             std::pair{&models_->secondEye, kSecondEyeModel}}) {
    const std::filesystem::path path = modelFolder / name;
    if (!model->load(path.string())) throw std::runtime_error("cannot load the face model " + path.string());
  }
}

FaceFinder::~FaceFinder() = default;

std::optional<Eyes> FaceFinder::EyesIn(const Surface& photo, const cv::Rect& box, std::optional<PointF>& oneEye) const {
  // Eyes lie in the upper part of the box, one in each half; the cut is
  // taken from the full photo so that small faces keep their detail.
  const cv::Rect upper(box.x, box.y + box.height / 8, box.width, box.height / 2);
  const double cutScale = static_cast<double>(kFaceCutWidth) / upper.width;
  const cv::Mat cut = GreyCopy(photo, upper, cutScale, false);
  const cv::Point2f middle(static_cast<float>(cut.cols) / 2, static_cast<float>(cut.rows) / 2);
  const int minEye = kFaceCutWidth / 14;
  const cv::Size smallest(minEye, minEye), largest(kFaceCutWidth / 2, kFaceCutWidth / 2);

  // The cascades look for upright eyes: a head leaning further than about
  // ten degrees is looked at again turned upright both ways.
  for (const double roll : {0.0, kRoll, -kRoll}) {
    cv::Mat turned = cut;
    cv::Mat toCut;  // from the turned cut back to the cut
    if (roll != 0) {
      const cv::Mat forward = cv::getRotationMatrix2D(middle, roll, 1.0);
      cv::warpAffine(cut, turned, forward, cut.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      cv::invertAffineTransform(forward, toCut);
    }
    // The largest eye in each half of the face; the second model's smallest
    // (its larger boxes take in the eyebrow) where the first found none.
    std::vector<cv::Rect> eyes;
    models_->eye.detectMultiScale(turned, eyes, 1.1, 3, 0, smallest, largest);
    std::optional<cv::Rect> left, right;
    for (const cv::Rect& e : eyes) {
      std::optional<cv::Rect>& slot = Centre(e).x < turned.cols / 2.0 ? left : right;
      if (!slot || e.area() > slot->area()) slot = e;
    }
    if (!left || !right) {
      std::vector<cv::Rect> more;
      models_->secondEye.detectMultiScale(turned, more, 1.05, 2, 0, smallest, largest);
      std::optional<cv::Rect> moreLeft, moreRight;
      for (const cv::Rect& e : more) {
        std::optional<cv::Rect>& slot = Centre(e).x < turned.cols / 2.0 ? moreLeft : moreRight;
        if (!slot || e.area() < slot->area()) slot = e;
      }
      if (!left) left = moreLeft;
      if (!right) right = moreRight;
    }
    const auto toPhoto = [&](const cv::Rect& e) {
      PointF c = Centre(e);
      if (!toCut.empty()) {
        const double x = toCut.at<double>(0, 0) * c.x + toCut.at<double>(0, 1) * c.y + toCut.at<double>(0, 2);
        const double y = toCut.at<double>(1, 0) * c.x + toCut.at<double>(1, 1) * c.y + toCut.at<double>(1, 2);
        c = {x, y};
      }
      return PointF{upper.x + c.x / cutScale, upper.y + c.y / cutScale};
    };
    if (left && right) return Eyes{toPhoto(*left), toPhoto(*right)};
    if ((left || right) && !oneEye) oneEye = toPhoto(left ? *left : *right);
  }
  return std::nullopt;
}

std::vector<Face> FaceFinder::Find(const Surface& photo) const {
  if (photo.Width() < 24 || photo.Height() < 24) return {};
  const double scale = std::min(1.0, static_cast<double>(kSearchSide) / std::max(photo.Width(), photo.Height()));
  // Evened-out contrast helps the face cascade in dim photos; the eye
  // cascades do better on the levels as they are (measured on our photos).
  const cv::Mat small = GreyCopy(photo, cv::Rect(0, 0, photo.Width(), photo.Height()), scale, true);

  const std::lock_guard lock(mutex_);
  std::vector<cv::Rect> found;
  // Faces leaning further than about ten degrees are looked for again in the
  // copy turned upright both ways; the box is placed back about its centre.
  for (const double roll : {0.0, kRoll, -kRoll}) {
    if (roll == 0) {
      models_->face.detectMultiScale(small, found, kFaceScaleStep, 3, 0, cv::Size(kMinFace, kMinFace));
    } else {
      const cv::Point2f middle(static_cast<float>(small.cols) / 2, static_cast<float>(small.rows) / 2);
      const cv::Mat forward = cv::getRotationMatrix2D(middle, roll, 1.0);
      cv::Mat turned, back;
      cv::warpAffine(small, turned, forward, small.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      cv::invertAffineTransform(forward, back);
      models_->face.detectMultiScale(turned, found, kFaceScaleStep, 3, 0, cv::Size(kMinFace, kMinFace));
      for (cv::Rect& r : found) {
        const PointF c = Centre(r);
        const double x = back.at<double>(0, 0) * c.x + back.at<double>(0, 1) * c.y + back.at<double>(0, 2);
        const double y = back.at<double>(1, 0) * c.x + back.at<double>(1, 1) * c.y + back.at<double>(1, 2);
        r.x = static_cast<int>(std::lround(x - r.width / 2.0));
        r.y = static_cast<int>(std::lround(y - r.height / 2.0));
      }
    }
    if (!found.empty()) break;
  }
  std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });

  std::vector<Face> faces;
  for (const cv::Rect& r : found) {
    Face face;
    const cv::Rect full =
        cv::Rect(static_cast<int>(std::floor(r.x / scale)), static_cast<int>(std::floor(r.y / scale)),
                 static_cast<int>(std::ceil(r.width / scale)), static_cast<int>(std::ceil(r.height / scale))) &
        cv::Rect(0, 0, photo.Width(), photo.Height());
    if (full.width < 8 || full.height < 8) continue;
    face.box = {full.x, full.y, full.width, full.height};
    face.eyes = EyesIn(photo, full, face.oneEye);
    if (face.eyes) face.oneEye.reset();
    faces.push_back(face);
  }
  return faces;
}

}  // namespace image
