#include "cli/job.h"

#include <cmath>
#include <numbers>
#include <exception>
#include <new>
#include <utility>

#include "cli/file_io.h"
#include "cli/sheet.h"
#include "image/analysis/axis_search.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/core/draw_marks.h"
#include "image/core/thumbnail.h"
#include "image/codecs/png_codec.h"
#include "image/analysis/symmetry_score.h"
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

Turn ChooseTurn(const image::Surface& photo, const Options& options) {
  const std::int32_t halfWidth = photo.Width() / 2;
  if (options.slideGiven && (options.slide > halfWidth || options.slide < -halfWidth)) {
    throw JobError("--slide " + std::to_string(options.slide) + " is more than half the width (" +
                   std::to_string(halfWidth) + " pixels)");
  }
  if (!options.autoAxis) return {options.rotate, options.slide};
  image::AxisSearchRange range;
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
  return {std::round(static_cast<double>(axis->angle) * 10) / 10, axis->shift};
}

std::vector<std::uint8_t> Encode(const image::Surface& surface, const Options& options) {
  if (options.ext == "png") return image::EncodePng(surface);
  return image::EncodeJpeg(surface, options.quality);
}

std::optional<double> Score(const image::Surface& surface) {
  const double score = image::MirrorDifference(surface);
  if (std::isnan(score)) return std::nullopt;
  return std::round(score * 100) / 100;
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
    const double scale = static_cast<double>(small.Width()) / photo.Width();
    const double cx = photo.Width() / 2.0;
    const double cy = photo.Height() / 2.0;
    const double radians = turn.angle * std::numbers::pi / 180;
    // Back from the modified photo: undo the shift, then turn by -angle.
    const auto back = [&](double y, double& outX, double& outY) {
      const double dx = -static_cast<double>(turn.shift);
      const double dy = y - cy;
      outX = (cx + dx * std::cos(radians) + dy * std::sin(radians)) * scale;
      outY = (cy - dx * std::sin(radians) + dy * std::cos(radians)) * scale;
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    back(-photo.Height(), x0, y0);
    back(2.0 * photo.Height(), x1, y1);
    image::DrawLine(small, x0, y0, x1, y1, image::RGB(255, 40, 90), 2);
    record.thumbInput = Write(small, "input");
  }

  void Result(const image::Surface& result, OutputKind kind, Record& record) const {
    if (kind == OutputKind::Modified) return;
    const std::string path = Write(image::Thumbnail(result, kThumbnailSide), kind == OutputKind::Left ? "left" : "right");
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

void Run(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop,
         Record& record) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputFile(input.path);
  } catch (const FileError& e) {
    throw JobError(std::string("cannot read: ") + e.what());
  }
  const image::Surface photo = image::DecodeImage(bytes, options.MaxPixels());
  bytes = {};

  const Turn turn = ChooseTurn(photo, options);
  record.angle = turn.angle;
  record.shift = turn.shift;
  // One update per side asked for; the modified photo is the same in each.
  image::UpdateSettings settings{static_cast<float>(turn.angle), turn.shift, image::Side::None, false};
  image::Surface modified(photo.Width(), photo.Height());
  image::Surface result(photo.Width(), photo.Height());
  image::RunUpdate(photo, modified, result, settings);
  record.scoreBefore = Score(photo);
  record.scoreAfter = Score(modified);
  const Thumbnails thumbnails(options, input.path);
  if (thumbnails.Wanted()) thumbnails.Photo(photo, turn, record);

  // Everything is encoded and written aside first; names are given only when
  // all outputs of the input are complete.
  std::vector<PendingFile> pending;
  for (const PlannedOutput& output : plan.outputs) {
    if (stop) throw JobError("interrupted");
    if (output.kind != OutputKind::Modified) {
      settings.side = output.kind == OutputKind::Left ? image::Side::Left : image::Side::Right;
      settings.fill = options.fill;
      image::RunUpdate(photo, modified, result, settings);
    }
    const image::Surface& picture = output.kind == OutputKind::Modified ? modified : result;
    if (thumbnails.Wanted()) thumbnails.Result(picture, output.kind, record);
    try {
      pending.emplace_back(output.path, Encode(picture, options));
    } catch (const FileError& e) {
      throw JobError(output.path.string() + ": " + e.what());
    }
  }
  for (PendingFile& file : pending) {
    if (stop) throw JobError("interrupted");
    try {
      file.Commit(options.force);
    } catch (const FileError& e) {
      throw JobError("output " + file.Target().string() + " " + e.what());
    }
    record.outputs.push_back(file.Target().string());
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
