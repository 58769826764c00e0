#include "cli/job.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <numbers>
#include <span>
#include <utility>

#include "cli/file_io.h"
#include "cli/sheet.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/face_axis.h"
#include "image/analysis/faces.h"
#include "image/analysis/symmetry_score.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "image/core/draw_marks.h"
#include "image/core/thumbnail.h"
#include "image/core/update_pipeline.h"

namespace cli {
namespace {

// Within a run, a failure of one input is an error message, never a crash.
class JobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --auto with --rotate or --slide looks this far around them.
constexpr double kNearAngle = 10;
constexpr std::int32_t kNearShift = 20;

// The angle as given or found (tenths), kept in double so that the report
// shows it as it was written; the drawing takes it in single precision.
struct Turn {
  double angle;
  std::int32_t shift;
};

// One axis to draw the outputs about, and the face it belongs to, if any.
struct AxisChoice {
  Turn turn;
  std::optional<image::Face> face;
  std::optional<double> landmarkAngle;
  std::string warning;
};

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

Turn Rounded(const image::Axis& axis) { return {std::round(static_cast<double>(axis.angle) * 10) / 10, axis.shift}; }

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
  if (!axis) throw JobError("no axis found: too little of the photo to compare (is it nearly all white?)");
  return Rounded(*axis);
}

std::vector<AxisChoice> ChooseAxes(const image::Surface& photo, const Options& options, Record& record) {
  const std::int32_t halfWidth = photo.Width() / 2;
  if (options.slideGiven && (options.slide > halfWidth || options.slide < -halfWidth)) {
    throw JobError("--slide " + std::to_string(options.slide) + " is more than half the width (" +
                   std::to_string(halfWidth) + " pixels)");
  }
  std::vector<image::Face> faces;
  if (WantsFaces(options)) {
    const SharedFinder& shared = Faces();
    if (!shared.finder) {
      throw JobError(shared.told.exchange(true) ? "cannot look for faces (the face models failed to load, see above)"
                                                : "cannot look for faces: " + shared.error +
                                                      "; the installation is incomplete, reinstall trelvik");
    }
    faces = shared.finder->Find(photo, options.allFaces ? image::FaceCount::All : image::FaceCount::Largest);
    if (!options.allFaces && faces.size() > 1) faces.resize(1);
  }
  if (faces.empty()) {
    if (record.note.empty() && WantsFaces(options)) {
      record.note = options.autoAxis ? "no face found; axis from the whole photo" : "no face found";
    } else if (options.autoAxis) {
      record.note += "; axis from the whole photo";
    }
    if (!options.autoAxis) return {{{options.rotate, options.slide}, std::nullopt, std::nullopt, {}}};
    record.axisFrom = "whole photo";
    return {{WholePhotoTurn(photo, options), std::nullopt, std::nullopt, {}}};
  }

  std::vector<AxisChoice> choices;
  for (const image::Face& face : faces) {
    AxisChoice choice{{options.rotate, options.slide}, face, std::nullopt, {}};
    if (face.eyes) choice.landmarkAngle = std::round(face.eyes->LevellingAngle() * 10) / 10;
    if (options.autoAxis) {
      // A face at the photo's edge may leave too little of its frame to
      // compare: then the whole photo decides, and the record says so.
      const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, face, HintOf(options));
      choice.turn = found ? Rounded(found->axis) : WholePhotoTurn(photo, options);
      choice.warning = found ? found->warning : "too little of the face to compare; axis from the whole photo";
    }
    choices.push_back(std::move(choice));
  }
  if (options.autoAxis) record.axisFrom = "face";
  return choices;
}

FaceRecord FaceRecordOf(const image::Face& face) {
  FaceRecord r{face.box.left, face.box.top, face.box.width, face.box.height, std::nullopt, image::FaceFinder::Name()};
  if (face.eyes) r.eyes = {face.eyes->left.x, face.eyes->left.y, face.eyes->right.x, face.eyes->right.y};
  return r;
}

// Outputs carry the input's colour profile, so that a colour-managed viewer
// shows them in the same colours.
std::vector<std::uint8_t> Encode(const image::Surface& surface, std::span<const std::uint8_t> iccProfile,
                                 const Options& options) {
  if (options.ext == "png") return image::EncodePng(surface, iccProfile);
  return image::EncodeJpeg(surface, options.quality, iccProfile);
}

std::optional<double> Score(const image::Surface& surface) {
  const double score = image::MirrorDifference(surface);
  if (std::isnan(score)) return std::nullopt;
  return std::round(score * 100) / 100;
}

// The head-and-shoulders frame of a drawn output: centred on the axis so
// that the mirrored halves stay whole, from about a face above the eyes to
// two below. Rows and columns of the output.
struct CropBox {
  int left = 0, top = 0, width = 0, height = 0;
};

CropBox CropFor(const image::Surface& modified, const image::Face& face, const Turn& turn) {
  const double a = turn.angle * std::numbers::pi / 180.0;
  const image::PointF eyes = face.EyesEstimate();
  // Where the drawing puts the eyes: turned about the centre, then shifted.
  const double cx = modified.Width() / 2.0, cy = modified.Height() / 2.0;
  const double eyesY = cy + std::sin(a) * (eyes.x - cx) + std::cos(a) * (eyes.y - cy);
  const double faceWidth = face.box.width;
  // Columns x and width - x pair up; a frame from `left` to width - left
  // keeps every pair that it holds.
  const int wanted = static_cast<int>(std::lround(2.8 * faceWidth));
  const int left = std::clamp((modified.Width() - wanted) / 2, 0, modified.Width() / 2);
  const int top = std::clamp(static_cast<int>(std::lround(eyesY - 1.0 * faceWidth)), 0, modified.Height() - 1);
  const int bottom = std::clamp(static_cast<int>(std::lround(eyesY + 2.2 * faceWidth)), top + 1, modified.Height());
  return {left, top, std::max(1, modified.Width() - 2 * left), bottom - top};
}

image::Surface Cut(const image::Surface& picture, const CropBox& box) {
  image::Surface out = image::Surface::ForOverwrite(box.width, box.height);
  for (int y = 0; y < box.height; ++y) {
    std::copy(picture.Row(box.top + y) + box.left, picture.Row(box.top + y) + box.left + box.width, out.Row(y));
  }
  return out;
}

// The axis that the drawing turns and shifts onto the centre column, carried
// back into the photo and drawn on `out`, a copy of it scaled by `scale`.
void DrawAxis(image::Surface& out, const image::Surface& photo, const Turn& turn, double scale, image::COLORREF colour,
              int stroke) {
  const double a = turn.angle * std::numbers::pi / 180.0;
  // The axis: photo points p with n . (p - centre) = 1/2 - shift, n = (cos a, -sin a).
  const double cx = photo.Width() / 2.0, cy = photo.Height() / 2.0;
  const double off = 0.5 - turn.shift;
  const double px = cx + off * std::cos(a), py = cy - off * std::sin(a);
  const double reach = photo.Width() + photo.Height();
  image::DrawLine(out, scale * (px - reach * std::sin(a)), scale * (py - reach * std::cos(a)),
                  scale * (px + reach * std::sin(a)), scale * (py + reach * std::cos(a)), colour, stroke);
}

// The photo with what was found drawn on it: face boxes, eyes and axes.
image::Surface Overlay(const image::Surface& photo, const std::vector<AxisChoice>& choices) {
  image::Surface out = photo;
  const int stroke = std::max(2, std::max(photo.Width(), photo.Height()) / 400);
  constexpr image::COLORREF kBox = image::RGB(255, 200, 0), kEye = image::RGB(0, 230, 255),
                            kAxis = image::RGB(255, 0, 80);
  for (const AxisChoice& c : choices) {
    DrawAxis(out, photo, c.turn, 1.0, kAxis, stroke);
    if (!c.face) continue;
    const image::FaceBox& b = c.face->box;
    image::DrawRect(out, b.left, b.top, b.left + b.width, b.top + b.height, kBox, stroke);
    if (c.face->eyes) {
      for (const image::PointF& e : {c.face->eyes->left, c.face->eyes->right}) {
        image::DrawDot(out, e.x, e.y, 2.0 * stroke, kEye);
      }
    }
  }
  return out;
}

// The review page's small pictures, written as soon as their picture exists.
class Thumbnails {
 public:
  Thumbnails(const Options& options, const std::string& input) {
    if (options.sheet) stem_ = (ThumbnailFolder(*options.sheet) / ThumbnailStem(input)).string();
  }
  bool Wanted() const { return !stem_.empty(); }

  // The photo with its axis: the line that the drawing turns and shifts onto
  // the centre column, carried back into the photo.
  void Photo(const image::Surface& photo, const Turn& turn, Record& record) const {
    image::Surface small = image::Thumbnail(photo, kThumbnailSide);
    DrawAxis(small, photo, turn, static_cast<double>(small.Width()) / photo.Width(), image::RGB(255, 40, 90), 2);
    record.thumbInput = Write(small, "input");
  }

  void Result(const image::Surface& result, OutputKind kind, Record& record) const {
    if (kind == OutputKind::Modified) return;
    const std::string path =
        Write(image::Thumbnail(result, kThumbnailSide), kind == OutputKind::Left ? "left" : "right");
    (kind == OutputKind::Left ? record.thumbLeft : record.thumbRight) = path;
  }

 private:
  std::string Write(const image::Surface& small, const char* kind) const {
    const std::string path = stem_ + "." + kind + ".jpg";
    try {
      const std::vector<std::uint8_t> bytes = image::EncodeJpeg(small, 80);
      PendingFile(path, bytes).Commit(true);
    } catch (const FileError& e) {
      throw JobError("small picture " + path + ": " + e.what());
    }
    return path;
  }

  std::string stem_;
};

void Run(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop, Record& record) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputFile(input.path);
  } catch (const FileError& e) {
    throw JobError(std::string("cannot read: ") + e.what());
  }
  // Upright, as the camera's orientation tag says.
  const image::DecodedImage decoded = image::DecodePhoto(bytes, options.MaxPixels());
  const image::Surface& photo = decoded.surface;
  bytes = {};

  const std::vector<AxisChoice> choices = ChooseAxes(photo, options, record);
  record.scoreBefore = Score(photo);
  const bool numbered = options.allFaces && choices.front().face.has_value();
  const Thumbnails thumbnails(options, input.path);
  if (thumbnails.Wanted()) thumbnails.Photo(photo, choices.front().turn, record);

  // Everything is encoded and written aside first; names are given only when
  // all outputs of the input are complete.
  std::vector<PendingFile> pending;
  std::vector<Record*> owners;  // which record lists each pending file
  for (std::size_t k = 0; k < choices.size(); ++k) {
    const AxisChoice& choice = choices[k];
    Record& target = k == 0 ? record : record.otherFaces.emplace_back();
    if (k > 0) {
      target.file = record.file;
      target.side = record.side;
      target.axisFrom = record.axisFrom;
    }
    target.angle = choice.turn.angle;
    target.shift = choice.turn.shift;
    if (choice.face) target.face = FaceRecordOf(*choice.face);
    target.landmarkAngle = choice.landmarkAngle;
    target.warning = choice.warning;
    // One update per side asked for; the modified photo is the same in each.
    image::UpdateSettings settings{static_cast<float>(choice.turn.angle), choice.turn.shift, image::Side::None, false};
    image::Surface modified(photo.Width(), photo.Height());
    image::Surface result(photo.Width(), photo.Height());
    image::RunUpdate(photo, modified, result, settings);
    target.scoreAfter = Score(modified);
    const bool cropping = options.crop && choice.face.has_value();
    const CropBox crop = cropping ? CropFor(modified, *choice.face, choice.turn) : CropBox{};

    for (const PlannedOutput& output : plan.outputs) {
      if (stop) throw JobError("interrupted");
      if (output.kind == OutputKind::Overlay) continue;
      if (output.kind != OutputKind::Modified) {
        settings.side = output.kind == OutputKind::Left ? image::Side::Left : image::Side::Right;
        settings.fill = options.fill;
        image::RunUpdate(photo, modified, result, settings);
      }
      const image::Surface& drawn = output.kind == OutputKind::Modified ? modified : result;
      const image::Surface picture = cropping ? Cut(drawn, crop) : drawn;
      if (k == 0 && thumbnails.Wanted()) thumbnails.Result(picture, output.kind, record);
      const std::filesystem::path path = numbered ? FaceOutputPath(output.path, static_cast<int>(k) + 1) : output.path;
      try {
        pending.emplace_back(path, Encode(picture, decoded.iccProfile, options));
        owners.push_back(&target);
      } catch (const FileError& e) {
        throw JobError(path.string() + ": " + e.what());
      }
    }
  }
  for (const PlannedOutput& output : plan.outputs) {
    if (output.kind != OutputKind::Overlay) continue;
    try {
      pending.emplace_back(output.path, image::EncodePng(Overlay(photo, choices)));
      owners.push_back(&record);
    } catch (const FileError& e) {
      throw JobError(output.path.string() + ": " + e.what());
    }
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (stop) throw JobError("interrupted");
    try {
      pending[i].Commit(options.force);
    } catch (const FileError& e) {
      throw JobError("output " + pending[i].Target().string() + " " + e.what());
    }
    owners[i]->outputs.push_back(pending[i].Target().string());
  }
}

}  // namespace

Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop) {
  Record record;
  record.file = input.path;
  record.side = SideName(options.side);
  if (!plan.error.empty()) {
    record.error = plan.error;
    return record;
  }
  try {
    Run(input, plan, options, stop, record);
  } catch (const std::bad_alloc&) {
    record.error = "out of memory";
  } catch (const std::exception& e) {
    record.error = e.what();
  }
  return record;
}

}  // namespace cli
