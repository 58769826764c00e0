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
#include "image/codecs/png_codec.h"
#include "image/core/crop.h"
#include "image/core/update_pipeline.h"

namespace cli {
namespace {

// What every step of one input reads, and the worker's buffers. Without
// `write` the input is only described: its record and small pictures are
// made as when it was done, its outputs (which are there) are named but not
// drawn again.
struct Job {
  const Plan& plan;
  const Options& options;
  const std::atomic<bool>& stop;
  Workspace& workspace;
  bool write = true;
  // The scores before and after are only shown in a report or a page; they
  // cost as much as a third of a plain batch's time.
  bool scores = options.report.has_value() || options.sheet.has_value();
};

// A skipped input's record says so.
constexpr const char* kOutputsExist = "outputs exist";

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

// The outputs drawn about one axis, cut to its face with --crop.
void RenderAxis(const image::DecodedImage& decoded, const AxisChoice& choice, std::size_t face, const Job& job,
                const Thumbnails& thumbnails, Record& record, std::vector<EncodedOutput>& out) {
  const image::Surface& photo = decoded.surface;
  // One update per side asked for; the modified photo is the same in each.
  image::UpdateSettings settings{static_cast<float>(choice.turn.angle), choice.turn.shift, image::Side::None, false};
  image::Surface modified(photo.Width(), photo.Height());
  image::Surface result(photo.Width(), photo.Height());
  image::RunUpdate(photo, modified, result, settings);
  if (job.scores) record.OfFace(face).scoreAfter = Score(modified);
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
      record.OfFace(face).outputs.push_back(path.string());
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
    if (job.write) out.push_back(Encoded(path, picture, decoded.iccProfile, job, face));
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
    DescribeChoice(choices[face], record, face == 0 ? record : record.otherFaces.emplace_back());
    RenderAxis(decoded, choices[face], face, job, thumbnails, record, out);
  }
  RenderOverlay(decoded.surface, choices, job, record, out);
  return out;
}

// Every step of one input; its record says what became of it. A plain batch
// to JPEG draws the photo in bands where it can.
void Run(const Job& job, Record& record) {
  try {
    const std::span<const std::uint8_t> bytes = ReadInput(record.file, job.workspace);
    if (job.write && BandsCanServe(job.options, job.plan) && BandsCanRead(bytes)) {
      if (std::optional<std::vector<EncodedOutput>> outputs =
              RenderInBands(bytes, job.plan, job.options, job.stop, job.workspace, record)) {
        CommitOutputs(*outputs, job.stop, job.options.force || job.plan.replace, record);
        return;
      }
    }
    // Upright, as the camera's orientation tag says.
    const image::DecodedImage decoded = image::DecodePhoto(bytes, job.options.MaxPixels());
    const std::vector<AxisChoice> choices = ChooseAxes(decoded.surface, job.options, record);
    record.readNote = decoded.note;
    if (!decoded.note.empty()) record.note = decoded.note + (record.note.empty() ? "" : "; " + record.note);
    if (job.scores) record.scoreBefore = Score(decoded.surface);
    std::vector<EncodedOutput> outputs = Render(decoded, choices, job, record);
    if (job.write) CommitOutputs(outputs, job.stop, job.options.force || job.plan.replace, record);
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
    Run(Job{job.plan, job.options, job.stop, job.workspace, false}, record);
  } else {
    record.outputs = job.plan.done;
  }
  record.skipped = kOutputsExist;
}

}  // namespace

Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop,
                    Workspace& workspace) {
  Record record;
  record.file = input.path;
  record.side = SideName(options.side);
  if (!plan.error.empty()) {
    record.error = plan.error;
  } else if (plan.Skipped()) {
    Skip(Job{plan, options, stop, workspace}, record);
  } else {
    Run(Job{plan, options, stop, workspace}, record);
  }
  return record;
}

}  // namespace cli
