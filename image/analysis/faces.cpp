#include "image/analysis/faces.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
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
// The first look uses the LBP face cascade, about three times as fast as the
// Haar one over the whole copy; each face it finds is confirmed and placed by
// the Haar cascade in a small region around it, on the Haar scan's own scale
// steps (finer steps there moved the box, and with it the eyes, of the
// portrait cropped). Only when that finds nothing does the Haar cascade look
// over the whole copy, and then the first look over the copy turned. The LBP cascade's 45-pixel window
// sees faces from an eighth of the copy's longer side: in a group, smaller
// faces beside a larger one are not found.
constexpr const char* kFirstLookModel = "lbpcascade_frontalface_improved.xml";
constexpr double kFirstLookStep = 1.25;
constexpr double kConfirmMargin = 0.6;  // of the first look's box, on every side
// The Haar box takes in more of the head: about 1.5 times the LBP one.
constexpr double kConfirmSmallest = 1.0, kConfirmLargest = 2.2;  // of the first look's box
constexpr double kConfirmStep = kFaceScaleStep;
constexpr double kRoll = 15;  // degrees
constexpr const char* kFaceModel = "haarcascade_frontalface_alt2.xml";
constexpr const char* kEyeModel = "haarcascade_eye_tree_eyeglasses.xml";
// Finds eyes the first misses (narrowed by a broad smile, say), with more
// false ones: asked only for a half of the face where the first found none.
constexpr const char* kSecondEyeModel = "haarcascade_eye.xml";
// Eyes in the cut are about a quarter of its width (43 to 54 pixels of 192
// on our photos): nothing under an eighth or over two fifths is looked at,
// which spares the costliest, finest scales.
constexpr int kMinEye = kFaceCutWidth / 8;
constexpr int kMaxEye = kFaceCutWidth * 2 / 5;

// Grey copy of a region of the photo scaled by `scale` (< 1 shrinks by area
// averaging; `pickFirst` lets a large shrink take every k-th pixel first).
cv::Mat GreyCopy(const Surface& photo, cv::Rect region, double scale, bool equalize, bool pickFirst = false) {
  const cv::Mat bgra(photo.Height(), photo.Width(), CV_8UC4, const_cast<Pixel*>(photo.Data()),
                     static_cast<std::size_t>(photo.Stride()) * sizeof(Pixel));
  cv::Mat grey;
  // Shrinking by more than half: every k-th pixel first (k at most half the
  // shrink, so that the area average still sees two or more per output
  // pixel), which spares converting and averaging the whole of a large photo.
  // Only for the face cascade: the eye cascades' boxes moved by it.
  const int skip = pickFirst && scale < 0.5 ? static_cast<int>(0.5 / scale) : 1;
  if (skip > 1) {
    cv::Mat picked;
    cv::resize(bgra(region), picked, cv::Size(region.width / skip, region.height / skip), 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(picked, grey, cv::COLOR_BGRA2GRAY);
    const cv::Size target(std::max(1, static_cast<int>(std::lround(region.width * scale))),
                          std::max(1, static_cast<int>(std::lround(region.height * scale))));
    cv::resize(grey, grey, target, 0, 0, cv::INTER_AREA);
    if (equalize) cv::equalizeHist(grey, grey);
    return grey;
  }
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

double Eyes::LevellingAngle() const { return image::LevellingAngle(left, right); }

struct FaceFinder::Models {
  cv::CascadeClassifier firstLook, face, eye, secondEye;
};

std::filesystem::path FaceFinder::DefaultModelFolder() { return TRELVIK_FACE_MODELS; }

const char* FaceFinder::Name() { return "opencv-lbp-frontalface-improved+haar-frontalface-alt2+eye-tree-eyeglasses"; }

FaceFinder::FaceFinder(const std::filesystem::path& modelFolder) : models_(std::make_unique<Models>()) {
  // The callers already work on one photo per core; OpenCV's own threads
  // would only contend with them (and cost a third more time on one core).
  cv::setNumThreads(1);
  for (auto [model, name] : {std::pair{&models_->face, kFaceModel}, std::pair{&models_->eye, kEyeModel},
                             std::pair{&models_->secondEye, kSecondEyeModel}}) {
    const std::filesystem::path path = modelFolder / name;
    if (!model->load(path.string())) throw std::runtime_error("cannot load the face model " + path.string());
  }
  // opencv-data keeps the LBP cascades in a folder beside the Haar ones.
  const std::filesystem::path haarFolder = modelFolder.has_filename() ? modelFolder : modelFolder.parent_path();
  const std::filesystem::path firstLook = haarFolder.parent_path() / "lbpcascades" / kFirstLookModel;
  if (!models_->firstLook.load(firstLook.string())) {
    throw std::runtime_error("cannot load the face model " + firstLook.string());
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
  const cv::Size smallest(kMinEye, kMinEye), largest(kMaxEye, kMaxEye);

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
    // The second model looks only at the half (with room for an eye that
    // crosses the middle) that still lacks its eye.
    const int reach = std::min(turned.cols, turned.cols / 2 + kMaxEye / 2);
    for (const bool leftHalf : {true, false}) {
      std::optional<cv::Rect>& slot = leftHalf ? left : right;
      if (slot) continue;
      const cv::Rect half =
          leftHalf ? cv::Rect(0, 0, reach, turned.rows) : cv::Rect(turned.cols - reach, 0, reach, turned.rows);
      std::vector<cv::Rect> more;
      models_->secondEye.detectMultiScale(turned(half), more, 1.05, 2, 0, smallest, largest);
      for (cv::Rect e : more) {
        e.x += half.x;
        if ((Centre(e).x < turned.cols / 2.0) != leftHalf) continue;
        if (!slot || e.area() < slot->area()) slot = e;
      }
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
  const cv::Mat small = GreyCopy(photo, cv::Rect(0, 0, photo.Width(), photo.Height()), scale, true, true);

  const std::lock_guard lock(mutex_);
  // The LBP first look, each hit confirmed and placed by the Haar cascade
  // in a small region around it.
  const auto firstLookIn = [&](const cv::Mat& grey) {
    std::vector<cv::Rect> found;
    std::vector<cv::Rect> firstLook;
    models_->firstLook.detectMultiScale(grey, firstLook, kFirstLookStep, 3, 0, cv::Size(kMinFace, kMinFace));
    for (const cv::Rect& hit : firstLook) {
      const int margin = static_cast<int>(std::lround(kConfirmMargin * std::max(hit.width, hit.height)));
      const cv::Rect region =
          cv::Rect(hit.x - margin, hit.y - margin, hit.width + 2 * margin, hit.height + 2 * margin) &
          cv::Rect(0, 0, grey.cols, grey.rows);
      std::vector<cv::Rect> confirmed;
      models_->face.detectMultiScale(
          grey(region), confirmed, kConfirmStep, 3, 0,
          cv::Size(std::max(kMinFace, static_cast<int>(kConfirmSmallest * hit.width)),
                   std::max(kMinFace, static_cast<int>(kConfirmSmallest * hit.height))),
          cv::Size(static_cast<int>(kConfirmLargest * hit.width), static_cast<int>(kConfirmLargest * hit.height)));
      for (cv::Rect r : confirmed) {
        r.x += region.x;
        r.y += region.y;
        // Two first-look boxes on one face confirm it twice.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const cv::Rect& f) {
          return (f & r).area() > std::min(f.area(), r.area()) / 2;
        });
        if (!seen) found.push_back(r);
      }
    }
    return found;
  };
  std::vector<cv::Rect> found = firstLookIn(small);
  if (found.empty()) {
    models_->face.detectMultiScale(small, found, kFaceScaleStep, 3, 0, cv::Size(kMinFace, kMinFace));
  }
  // Faces leaning further than about ten degrees are looked for again in the
  // copy turned upright both ways, by the first look (the whole Haar scan of
  // each turned copy cost most of the time of a photo without a face); the
  // box is placed back about its centre.
  for (const double roll : {kRoll, -kRoll}) {
    if (!found.empty()) break;
    const cv::Point2f middle(static_cast<float>(small.cols) / 2, static_cast<float>(small.rows) / 2);
    const cv::Mat forward = cv::getRotationMatrix2D(middle, roll, 1.0);
    cv::Mat turned, back;
    cv::warpAffine(small, turned, forward, small.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::invertAffineTransform(forward, back);
    found = firstLookIn(turned);
    for (cv::Rect& r : found) {
      const PointF c = Centre(r);
      const double x = back.at<double>(0, 0) * c.x + back.at<double>(0, 1) * c.y + back.at<double>(0, 2);
      const double y = back.at<double>(1, 0) * c.x + back.at<double>(1, 1) * c.y + back.at<double>(1, 2);
      r.x = static_cast<int>(std::lround(x - r.width / 2.0));
      r.y = static_cast<int>(std::lround(y - r.height / 2.0));
    }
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
