#include "cli/job.h"

#include <cmath>
#include <exception>
#include <new>
#include <utility>

#include "cli/file_io.h"
#include "image/analysis/axis_search.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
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
    try {
      pending.emplace_back(output.path, Encode(output.kind == OutputKind::Modified ? modified : result, options));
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
