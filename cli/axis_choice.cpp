#include "cli/axis_choice.h"

#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "cli/input_error.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/face_axis.h"

namespace cli {
namespace {

// --auto with --rotate or --slide looks this far around them.
constexpr double kNearAngle = 10;
constexpr std::int32_t kNearShift = 20;

// The face models, loaded once per process on first use and shared by the
// workers. When they cannot be loaded, inputs fall back to the whole photo
// and say why.
struct SharedFinder {
  std::unique_ptr<image::FaceFinder> finder;
  std::string error;
};

const SharedFinder& Faces() {
  static const SharedFinder shared = [] {
    SharedFinder s;
    try {
      s.finder = std::make_unique<image::FaceFinder>();
    } catch (const std::exception& e) {
      s.error = e.what();
    }
    return s;
  }();
  return shared;
}

bool WantsFaces(const Options& options) { return options.autoAxis || options.crop || options.overlay; }

double Tenths(double value) { return std::round(value * 10) / 10; }

Turn Rounded(const image::Axis& axis) { return {Tenths(static_cast<double>(axis.angle)), axis.shift}; }

image::AxisHint HintOf(const Options& options) {
  image::AxisHint hint;
  if (options.rotateGiven) hint.angle = options.rotate;
  if (options.slideGiven) hint.shift = options.slide;
  hint.angleSpan = kNearAngle;
  hint.shiftSpan = kNearShift;
  return hint;
}

Turn WholePhotoTurn(const image::Surface& photo, const Options& options) {
  image::AxisSearchRange range;
  range.region = image::ScoreRegion::WholeWidth;
  if (options.rotateGiven) {
    range.angleCentre = options.rotate;
    range.angleSpan = kNearAngle;
  }
  if (options.slideGiven) {
    range.shiftCentre = options.slide;
    range.shiftSpan = kNearShift;
  }
  const std::optional<image::Axis> axis = image::FindAxis(photo, range);
  if (!axis) throw InputError("no axis found: too little of the photo to compare (is it nearly all white?)");
  return Rounded(*axis);
}

// The faces that get outputs: none when no option needs them, else the
// largest or all. Says in the record's note when the models are missing.
std::vector<image::Face> FacesToUse(const image::Surface& photo, const Options& options, Record& record) {
  if (!WantsFaces(options)) return {};
  const SharedFinder& shared = Faces();
  if (!shared.finder) {
    record.note = "face models not available (" + shared.error + ")";
    return {};
  }
  std::vector<image::Face> faces = shared.finder->Find(photo);
  if (!options.allFaces && faces.size() > 1) faces.resize(1);
  return faces;
}

AxisChoice WithoutFace(const image::Surface& photo, const Options& options, Record& record) {
  if (record.note.empty() && WantsFaces(options)) {
    record.note = options.autoAxis ? "no face found; axis from the whole photo" : "no face found";
  } else if (options.autoAxis) {
    record.note += "; axis from the whole photo";
  }
  if (!options.autoAxis) return {{options.rotate, options.slide}, std::nullopt, std::nullopt, {}};
  record.axisFrom = "whole photo";
  return {WholePhotoTurn(photo, options), std::nullopt, std::nullopt, {}};
}

AxisChoice ForFace(const image::Surface& photo, const image::Face& face, const Options& options) {
  AxisChoice choice{{options.rotate, options.slide}, face, std::nullopt, {}};
  if (face.eyes) choice.landmarkAngle = Tenths(face.eyes->LevellingAngle());
  if (options.autoAxis) {
    // A face at the photo's edge may leave too little of its frame to
    // compare: then the whole photo decides, and the record says so.
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, face, HintOf(options));
    choice.turn = found ? Rounded(found->axis) : WholePhotoTurn(photo, options);
    choice.warning = found ? found->warning : "too little of the face to compare; axis from the whole photo";
  }
  return choice;
}

}  // namespace

bool ChoiceNeedsPixels(const Options& options) { return options.autoAxis || WantsFaces(options); }

AxisChoice GivenAxis(std::int32_t photoWidth, const Options& options) {
  const std::int32_t halfWidth = photoWidth / 2;
  if (options.slideGiven && (options.slide > halfWidth || options.slide < -halfWidth)) {
    throw InputError("--slide " + std::to_string(options.slide) + " is more than half the width (" +
                     std::to_string(halfWidth) + " pixels)");
  }
  return {{options.rotate, options.slide}, std::nullopt, std::nullopt, {}};
}

std::vector<AxisChoice> ChooseAxes(const image::Surface& photo, const Options& options, Record& record) {
  AxisChoice given = GivenAxis(photo.Width(), options);
  if (!ChoiceNeedsPixels(options)) return {std::move(given)};
  const std::vector<image::Face> faces = FacesToUse(photo, options, record);
  if (faces.empty()) return {WithoutFace(photo, options, record)};
  std::vector<AxisChoice> choices;
  for (const image::Face& face : faces) choices.push_back(ForFace(photo, face, options));
  if (options.autoAxis) record.axisFrom = "face";
  return choices;
}

}  // namespace cli
