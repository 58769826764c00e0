#include "cli/batch/axis_choice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "cli/batch/input_error.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/face_axis.h"

namespace cli {
namespace {

// --auto with --rotate or --slide looks this far around them.
constexpr double kNearAngle = 10;
constexpr std::int32_t kNearShift = 20;

// The face models, loaded once per process on first use and shared by the
// workers. They are compiled into the program: when they cannot be loaded
// the installation is broken, and every input that needs a face fails (the
// first says why) rather than getting an axis that ignores the face.
struct SharedFinder {
  std::unique_ptr<image::FaceFinder> finder;
  std::string error;
  mutable std::atomic<bool> told{false};

  SharedFinder() {
    try {
      finder = std::make_unique<image::FaceFinder>();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
};

const SharedFinder& Faces() {
  static const SharedFinder shared;
  return shared;
}

bool WantsFaces(const Options& options) { return options.autoAxis || options.crop || options.overlay; }

image::AxisHint HintOf(const Options& options) {
  image::AxisHint hint;
  if (options.rotateGiven) hint.angle = options.rotate;
  if (options.slideGiven) hint.shift = options.slide;
  hint.angleSpan = kNearAngle;
  hint.shiftSpan = kNearShift;
  return hint;
}

image::AxisSearchRange WholePhotoRange(const Options& options) {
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
  return range;
}

// A photo turned on a white canvas twice its size still compares a fifth of
// its pairs at the best axis; a nearly white one compares almost none.
constexpr double kSparseCoverage = 0.2;

// The axis from the whole photo, with a warning when it lies at the edge of
// the range searched or rests on little of the photo.
AxisChoice WholePhotoAxis(const image::Surface& photo, const Options& options) {
  image::AxisSearchRange range = WholePhotoRange(options);
  std::optional<image::Axis> axis = image::FindAxis(photo, range);
  std::string sparse;
  if (!axis) {
    range.minCoverage = kSparseCoverage;
    axis = image::FindAxis(photo, range);
    sparse = "little of the photo to compare (wide white borders or corners): check the axis";
  }
  if (!axis) throw InputError("no axis found: too little of the photo to compare (is it nearly all white?)");
  std::string warning = EdgeOfRangeWarning(*axis, range, photo.Width());
  if (!sparse.empty()) warning = warning.empty() ? sparse : sparse + "; " + warning;
  return {*axis, std::nullopt, std::nullopt, warning};
}

// The faces that get outputs: none when no option needs them, else the
// largest or all. Throws when the models could not be loaded.
std::vector<image::Face> FacesToUse(const image::Surface& photo, const Options& options, Record& record) {
  if (!WantsFaces(options)) return {};
  const SharedFinder& shared = Faces();
  if (!shared.finder) {
    throw InputError(shared.told.exchange(true) ? "cannot look for faces (the face models failed to load, see above)"
                                                : "cannot look for faces: " + shared.error +
                                                      "; the installation is incomplete, reinstall trelvik");
  }
  image::FacesLeftOut leftOut;
  std::vector<image::Face> faces =
      shared.finder->Find(photo, options.allFaces ? image::FaceCount::All : image::FaceCount::Largest, &leftOut);
  record.profilesLeftOut = leftOut.profiles;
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
  return WholePhotoAxis(photo, options);
}

AxisChoice ForFace(const image::Surface& photo, const image::Face& face, const Options& options) {
  AxisChoice choice{{options.rotate, options.slide}, face, std::nullopt, {}};
  if (const std::optional<image::Eyes> eyes = face.EyePair())
    choice.landmarkAngle = image::TenthsOfDegree(eyes->LevellingAngle());
  if (options.autoAxis) {
    // A face at the photo's edge may leave too little of its frame to
    // compare: then the whole photo decides, and the record says so.
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, face, HintOf(options));
    if (found) {
      choice.axis = found->axis;
      choice.warning = found->warning;
    } else {
      const AxisChoice whole = WholePhotoAxis(photo, options);
      choice.axis = whole.axis;
      choice.warning = "too little of the face to compare; axis from the whole photo";
      if (!whole.warning.empty()) choice.warning += "; " + whole.warning;
    }
  }
  return choice;
}

FaceRecord FaceRecordOf(const image::Face& face) {
  FaceRecord r;
  r.left = face.box.left, r.top = face.box.top, r.width = face.box.width, r.height = face.box.height;
  r.detector = image::FaceFinder::Name();
  r.score = face.score;
  r.roll = face.roll;
  r.yaw = face.yaw;
  if (face.landmarks) {
    const image::Landmarks& l = *face.landmarks;
    const auto xy = [](image::PointF p) { return std::array<double, 2>{p.x, p.y}; };
    r.eyes = {l.leftEye.x, l.leftEye.y, l.rightEye.x, l.rightEye.y};
    r.landmarks = FacePoints{xy(l.leftEye), xy(l.rightEye), xy(l.nose), xy(l.mouth), xy(l.leftEar), xy(l.rightEar)};
  }
  return r;
}

}  // namespace

std::string EdgeOfRangeWarning(const image::Axis& found, const image::AxisSearchRange& range, std::int32_t photoWidth) {
  // Tenths are what the search gives and the report shows: half a tenth
  // from the edge is on it. The angle is compared the short way round, since
  // a range may reach past 180 degrees.
  constexpr double kOnEdge = 0.05;
  const double offCentre = std::remainder(found.angle - range.angleCentre, 360.0);
  char text[96];
  if (std::abs(offCentre) >= range.angleSpan - kOnEdge) {
    std::snprintf(text, sizeof text, "axis at the edge of the searched range (%.1f°): check it", found.angle);
    return text;
  }
  const std::int32_t span = range.shiftSpan < 0 ? photoWidth / 6 : range.shiftSpan;
  const std::int32_t low = std::max(-photoWidth / 2, range.shiftCentre - span);
  const std::int32_t high = std::min(photoWidth / 2, range.shiftCentre + span);
  if (low < high && (found.shift <= low || found.shift >= high)) {
    std::snprintf(text, sizeof text, "axis at the edge of the searched range (shift %d): check it",
                  static_cast<int>(found.shift));
    return text;
  }
  return {};
}

void DescribeChoice(const AxisChoice& choice, const Record& input, Record& target) {
  if (&target != &input) {
    target.file = input.file;
    target.side = input.side;
    target.axisFrom = input.axisFrom;
    // The photo as it is: one score, whichever face's axis is drawn.
    target.scoreBefore = input.scoreBefore;
  }
  target.angle = choice.axis.angle;
  target.shift = choice.axis.shift;
  if (choice.face) target.face = FaceRecordOf(*choice.face);
  target.landmarkAngle = choice.landmarkAngle;
  target.warning = choice.warning;
}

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
