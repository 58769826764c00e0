#include "cli/job.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cli/axis_choice.h"
#include "cli/banded_render.h"
#include "cli/encoded_output.h"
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

// What every step of one input reads, and the worker's buffers.
struct Job {
  const Plan& plan;
  const Options& options;
  const std::atomic<bool>& stop;
  Workspace& workspace;
  // The scores before and after are only shown in a report or a page; they
  // cost as much as a third of a plain batch's time.
  bool scores = options.report.has_value() || options.sheet.has_value();
};

Record& RecordOfFace(Record& record, std::size_t face) { return face == 0 ? record : record.otherFaces[face - 1]; }

std::optional<double> Score(const image::Surface& surface) {
  const double score = image::MirrorDifference(surface);
  if (std::isnan(score)) return std::nullopt;
  return std::round(score * 100) / 100;
}

// The file's bytes, in the worker's buffer.
std::span<const std::uint8_t> ReadInput(const std::string& path, Workspace& workspace) {
  try {
    return ReadInputFile(path, workspace.file);
  } catch (const FileError& e) {
    throw InputError(std::string("cannot read: ") + e.what());
  }
}

// Outputs carry the input's colour profile, so that a colour-managed viewer
// shows them in the same colours.
EncodedOutput Encoded(const std::filesystem::path& path, const image::Surface& picture,
                      std::span<const std::uint8_t> iccProfile, const Job& job, std::size_t face) {
  Workspace& workspace = job.workspace;
  image::EncodeImage(job.options.ext, picture, job.options.quality, iccProfile, workspace.jpeg[0], workspace.encoded);
  return WriteAside(path, workspace.encoded, face);
}

FaceRecord FaceRecordOf(const image::Face& face) {
  FaceRecord r{face.box.left, face.box.top, face.box.width, face.box.height, std::nullopt, image::FaceFinder::Name()};
  if (face.eyes) r.eyes = {face.eyes->left.x, face.eyes->left.y, face.eyes->right.x, face.eyes->right.y};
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
  if (job.scores) RecordOfFace(record, face).scoreAfter = Score(modified);
  std::optional<image::PixelRect> crop;
  if (job.options.crop && choice.face) {
    crop = image::HeadAndShoulders(photo.Width(), photo.Height(), *choice.face, choice.turn.angle);
  }
  const bool numbered = job.options.allFaces && choice.face.has_value();
  for (const PlannedOutput& output : job.plan.outputs) {
    if (job.stop) throw InputError("interrupted");
    if (output.kind == OutputKind::Overlay) continue;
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
    const std::filesystem::path path = numbered ? FaceOutputPath(output.path, static_cast<int>(face) + 1) : output.path;
    out.push_back(Encoded(path, picture, decoded.iccProfile, job, face));
  }
}

void RenderOverlay(const image::Surface& photo, const std::vector<AxisChoice>& choices, const Job& job,
                   std::vector<EncodedOutput>& out) {
  for (const PlannedOutput& output : job.plan.outputs) {
    if (output.kind != OutputKind::Overlay) continue;
    std::vector<image::MarkedAxis> marked;
    for (const AxisChoice& c : choices) marked.push_back({c.turn.angle, static_cast<double>(c.turn.shift), c.face});
    out.push_back(WriteAside(output.path, image::EncodePng(image::Overlay(photo, marked)), 0));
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
  RenderOverlay(decoded.surface, choices, job, out);
  return out;
}

// Names are given only once all outputs of the input are complete.
void Commit(std::vector<EncodedOutput>& outputs, const Job& job, Record& record) {
  for (EncodedOutput& output : outputs) {
    if (job.stop) throw InputError("interrupted");
    try {
      output.file.Commit(job.options.force);
    } catch (const FileError& e) {
      throw InputError("output " + output.file.Target().string() + " " + e.what());
    }
    RecordOfFace(record, output.face).outputs.push_back(output.file.Target().string());
  }
}

}  // namespace

Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop,
                    Workspace& workspace) {
  Record record;
  record.file = input.path;
  record.side = SideName(options.side);
  if (!plan.error.empty()) {
    record.error = plan.error;
    return record;
  }
  const Job job{plan, options, stop, workspace};
  try {
    const std::span<const std::uint8_t> bytes = ReadInput(input.path, workspace);
    if (BandsCanServe(options, plan) && image::SniffFormat(bytes) == image::ImageFormat::Jpeg) {
      if (std::optional<std::vector<EncodedOutput>> outputs =
              RenderInBands(bytes, plan, options, stop, workspace, record)) {
        Commit(*outputs, job, record);
        return record;
      }
    }
    // Upright, as the camera's orientation tag says.
    const image::DecodedImage decoded = image::DecodePhoto(bytes, options.MaxPixels());
    const std::vector<AxisChoice> choices = ChooseAxes(decoded.surface, options, record);
    if (!decoded.note.empty()) record.note = decoded.note + (record.note.empty() ? "" : "; " + record.note);
    if (job.scores) record.scoreBefore = Score(decoded.surface);
    std::vector<EncodedOutput> outputs = Render(decoded, choices, job, record);
    Commit(outputs, job, record);
  } catch (const std::bad_alloc&) {
    record.error = "out of memory";
  } catch (const std::exception& e) {
    record.error = e.what();
  }
  return record;
}

}  // namespace cli
