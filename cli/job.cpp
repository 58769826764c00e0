#include "cli/job.h"

#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cli/axis_choice.h"
#include "cli/file_io.h"
#include "cli/input_error.h"
#include "cli/thumbnails.h"
#include "image/analysis/head_crop.h"
#include "image/analysis/overlay.h"
#include "image/analysis/symmetry_score.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "image/core/crop.h"
#include "image/core/update_pipeline.h"

namespace cli {
namespace {

// What every step of one input reads. Without `write` the input is only
// described: its record and small pictures are made as when it was done,
// its outputs (which are there) are named but not drawn again.
struct Job {
  const Plan& plan;
  const Options& options;
  const std::atomic<bool>& stop;
  bool write = true;
};

// A skipped input's record says so.
constexpr const char* kOutputsExist = "outputs exist";

// An output encoded and written aside, waiting for its name, and whose
// record lists it: 0 for the input's own, k for the (k + 1)-th face's.
struct EncodedOutput {
  PendingFile file;
  std::size_t face;
};

Record& RecordOfFace(Record& record, std::size_t face) { return face == 0 ? record : record.otherFaces[face - 1]; }

std::optional<double> Score(const image::Surface& surface) {
  const double score = image::MirrorDifference(surface);
  if (std::isnan(score)) return std::nullopt;
  return std::round(score * 100) / 100;
}

// Upright, as the camera's orientation tag says; the file's bytes are gone
// again before anything is drawn.
image::DecodedImage ReadPhoto(const std::string& path, const Options& options) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputFile(path);
  } catch (const FileError& e) {
    throw InputError(std::string("cannot read: ") + e.what());
  }
  return image::DecodePhoto(bytes, options.MaxPixels());
}

// Outputs carry the input's colour profile, so that a colour-managed viewer
// shows them in the same colours.
EncodedOutput Encoded(const std::filesystem::path& path, const image::Surface& picture,
                      std::span<const std::uint8_t> iccProfile, const Options& options, std::size_t face) {
  try {
    return {PendingFile(path, image::EncodeImage(options.ext, picture, options.quality, iccProfile)), face};
  } catch (const FileError& e) {
    throw InputError(path.string() + ": " + e.what());
  }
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

// The record of a further face names the same input.
void Describe(const AxisChoice& choice, const Record& input, Record& target) {
  if (&target != &input) {
    target.file = input.file;
    target.side = input.side;
    target.axisFrom = input.axisFrom;
  }
  target.angle = choice.turn.angle;
  target.shift = choice.turn.shift;
  if (choice.face) target.face = FaceRecordOf(*choice.face);
  target.landmarkAngle = choice.landmarkAngle;
  target.warning = choice.warning;
}

// The outputs drawn about one axis, cut to its face with --crop.
void RenderAxis(const image::DecodedImage& decoded, const AxisChoice& choice, std::size_t face, const Job& job,
                const Thumbnails& thumbnails, Record& record, std::vector<EncodedOutput>& out) {
  const image::Surface& photo = decoded.surface;
  // One update per side asked for; the modified photo is the same in each.
  image::UpdateSettings settings{static_cast<float>(choice.turn.angle), choice.turn.shift, image::Side::None, false};
  image::Surface modified(photo.Width(), photo.Height());
  image::Surface result(photo.Width(), photo.Height());
  image::RunUpdate(photo, modified, result, settings);
  RecordOfFace(record, face).scoreAfter = Score(modified);
  std::optional<image::PixelRect> crop;
  if (job.options.crop && choice.face) {
    crop = image::HeadAndShoulders(photo.Width(), photo.Height(), *choice.face, choice.turn.angle);
  }
  const bool numbered = job.options.allFaces && choice.face.has_value();
  for (const PlannedOutput& output : job.plan.outputs) {
    if (job.stop) throw InputError("interrupted");
    if (output.kind == OutputKind::Overlay) continue;
    const std::filesystem::path path = numbered ? FaceOutputPath(output.path, static_cast<int>(face) + 1) : output.path;
    if (!job.write) {
      RecordOfFace(record, face).outputs.push_back(path.string());
      if (face != 0 || !thumbnails.Wanted(output.kind)) continue;
    }
    if (output.kind != OutputKind::Modified) {
      settings.side = output.kind == OutputKind::Left ? image::Side::Left : image::Side::Right;
      settings.fill = job.options.fill;
      image::RunUpdate(photo, modified, result, settings);
    }
    const image::Surface& drawn = output.kind == OutputKind::Modified ? modified : result;
    std::optional<image::Surface> cut;
    if (crop) cut = image::Crop(drawn, *crop);
    const image::Surface& picture = cut ? *cut : drawn;
    if (face == 0) thumbnails.Result(picture, output.kind, record);
    if (job.write) out.push_back(Encoded(path, picture, decoded.iccProfile, job.options, face));
  }
}

void RenderOverlay(const image::Surface& photo, const std::vector<AxisChoice>& choices, const Job& job, Record& record,
                   std::vector<EncodedOutput>& out) {
  for (const PlannedOutput& output : job.plan.outputs) {
    if (output.kind != OutputKind::Overlay) continue;
    if (!job.write) {
      record.outputs.push_back(output.path.string());
      continue;
    }
    std::vector<image::MarkedAxis> marked;
    for (const AxisChoice& c : choices) marked.push_back({c.turn.angle, static_cast<double>(c.turn.shift), c.face});
    try {
      out.push_back({PendingFile(output.path, image::EncodePng(image::Overlay(photo, marked))), 0});
    } catch (const FileError& e) {
      throw InputError(output.path.string() + ": " + e.what());
    }
  }
}

// Every output of the input, encoded and written aside; the small pictures
// of the review page are written on the way.
std::vector<EncodedOutput> Render(const image::DecodedImage& decoded, const std::vector<AxisChoice>& choices,
                                  const Job& job, Record& record) {
  const Thumbnails thumbnails(job.options, record.file);
  thumbnails.Photo(decoded.surface, choices.front().turn, record);
  std::vector<EncodedOutput> out;
  for (std::size_t face = 0; face < choices.size(); ++face) {
    Describe(choices[face], record, face == 0 ? record : record.otherFaces.emplace_back());
    RenderAxis(decoded, choices[face], face, job, thumbnails, record, out);
  }
  RenderOverlay(decoded.surface, choices, job, record, out);
  return out;
}

// Names are given only once all outputs of the input are complete, the
// input's first output last: with --resume, an input whose outputs are all
// there is whole, and with --faces all the first face's outputs stand for
// those of every further face (output_plan.h). Once the first is named, the
// rest follow, so that a stop leaves an input whole or without outputs
// wherever it can.
void Commit(std::vector<EncodedOutput>& outputs, const Job& job, Record& record) {
  if (job.stop) throw InputError("interrupted");
  std::size_t named = 0;
  try {
    for (auto output = outputs.rbegin(); output != outputs.rend(); ++output, ++named) {
      try {
        output->file.Commit(job.options.force || job.plan.replace);
      } catch (const FileError& e) {
        throw InputError("output " + output->file.Target().string() + " " + e.what());
      }
    }
  } catch (...) {
    // The record lists what was written, in the order of the outputs.
    for (std::size_t i = outputs.size() - named; i < outputs.size(); ++i) {
      RecordOfFace(record, outputs[i].face).outputs.push_back(outputs[i].file.Target().string());
    }
    throw;
  }
  for (const EncodedOutput& output : outputs) {
    RecordOfFace(record, output.face).outputs.push_back(output.file.Target().string());
  }
}

// Every step of one input; its record says what became of it.
void Run(const Job& job, Record& record) {
  try {
    const image::DecodedImage decoded = ReadPhoto(record.file, job.options);
    const std::vector<AxisChoice> choices = ChooseAxes(decoded.surface, job.options, record);
    if (!decoded.note.empty()) record.note = decoded.note + (record.note.empty() ? "" : "; " + record.note);
    record.scoreBefore = Score(decoded.surface);
    std::vector<EncodedOutput> outputs = Render(decoded, choices, job, record);
    if (job.write) Commit(outputs, job, record);
  } catch (const std::bad_alloc&) {
    record.error = "out of memory";
  } catch (const std::exception& e) {
    record.error = e.what();
  }
}

// --resume, an input whose outputs are all there: its record from the
// report being replaced, when that has one and the page's small pictures of
// it are there. Else, when a report or page wants its record, the input is
// read and its axes chosen again as when it was done, so that its record
// and small pictures come out the same, without drawing its outputs again.
void Skip(const Job& job, Record& record) {
  const Thumbnails thumbnails(job.options, record.file);
  if (job.plan.earlier && thumbnails.Found(job.plan.outputs, record)) {
    Record earlier = *job.plan.earlier;
    earlier.thumbInput = std::move(record.thumbInput);
    earlier.thumbLeft = std::move(record.thumbLeft);
    earlier.thumbRight = std::move(record.thumbRight);
    record = std::move(earlier);
  } else if (job.options.report || job.options.sheet) {
    if (job.stop) {
      record.error = "interrupted";
      return;
    }
    Run(Job{job.plan, job.options, job.stop, false}, record);
  } else {
    record.outputs = job.plan.done;
  }
  record.skipped = kOutputsExist;
}

}  // namespace

Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop) {
  Record record;
  record.file = input.path;
  record.side = SideName(options.side);
  if (!plan.error.empty()) {
    record.error = plan.error;
  } else if (plan.Skipped()) {
    Skip(Job{plan, options, stop}, record);
  } else {
    Run(Job{plan, options, stop}, record);
  }
  return record;
}

}  // namespace cli
