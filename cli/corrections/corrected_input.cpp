#include "cli/corrections/corrected_input.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "cli/batch/axis_choice.h"
#include "cli/batch/encoded_output.h"
#include "cli/batch/input_error.h"
#include "cli/batch/input_job.h"
#include "cli/batch/output_plan.h"
#include "cli/batch/thumbnails.h"
#include "cli/batch/whole_photo.h"
#include "image/analysis/overlay.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/png_codec.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// How the report says a face's axis was found when a correction set it.
constexpr const char* kCorrected = "corrected";

// What the drawing of one input needs to know of its batch.
struct Batch {
  const Json& record;
  const Options& options;
  std::string path;    // the input, exactly
  std::string folder;  // of its outputs
  bool numbered;       // outputs named per face (--faces all, faces found)
};

const Json& FaceRecordJson(const Json& record, int face) {
  return face == 1 ? record : record.at("other_faces").at(static_cast<std::size_t>(face - 2));
}

// The outputs of one face drawn for `side`, in the order a batch lists them.
std::vector<PlannedOutput> FaceOutputs(const Batch& batch, int face, SideChoice side) {
  std::vector<OutputKind> kinds;
  if (side != SideChoice::Right) kinds.push_back(OutputKind::Left);
  if (side != SideChoice::Left) kinds.push_back(OutputKind::Right);
  if (batch.options.modified) kinds.push_back(OutputKind::Modified);
  std::vector<PlannedOutput> outputs;
  for (const OutputKind kind : kinds) {
    fs::path path = OutputPath(batch.path, batch.folder, kind, batch.options.ext);
    outputs.push_back({kind, batch.numbered ? FaceOutputPath(path, face) : path});
  }
  return outputs;
}

fs::path OverlayPath(const Batch& batch) {
  return OutputPath(batch.path, batch.folder, OutputKind::Overlay, batch.options.ext);
}

// The options given must name the face's outputs as the batch did (on
// either side: an earlier correction may have changed it), or the drawing
// would miss them and write others beside them.
void CheckSameOutputs(const Batch& batch, int face) {
  const Json listed = ExactNames(FaceRecordJson(batch.record, face), field::kOutputs);
  std::vector<std::string> recorded =
      listed.is_array() ? listed.get<std::vector<std::string>>() : std::vector<std::string>();
  if (batch.options.overlay && face == 1) std::erase(recorded, OverlayPath(batch).string());
  std::vector<std::string> possible;
  for (const PlannedOutput& output : FaceOutputs(batch, face, SideChoice::Both))
    possible.push_back(output.path.string());
  for (const std::string& output : recorded) {
    if (std::find(possible.begin(), possible.end(), output) != possible.end()) continue;
    throw InputError("the report names another output for it than these options do (" + output +
                     "): give the batch's -o, --ext, --faces, --modified, --overlay");
  }
  if (recorded.empty()) throw InputError("the report names no output for it: give the batch's --report");
}

// The faces as the batch found them, for --crop and --overlay: the finder
// is run again (it finds the same faces in the same photo).
std::vector<std::optional<image::Face>> FacesAgain(const image::Surface& photo, const Batch& batch) {
  const std::size_t count = FacesOf(batch.record);
  const auto face = batch.record.find("face");
  if (!(batch.options.crop || batch.options.overlay) || face == batch.record.end() || face->is_null())
    return std::vector<std::optional<image::Face>>(count);
  Options find = batch.options;
  find.autoAxis = false;
  find.rotateGiven = find.slideGiven = false;
  Record scratch;
  std::vector<std::optional<image::Face>> faces;
  for (const AxisChoice& choice : ChooseAxes(photo, find, scratch)) faces.push_back(choice.face);
  if (faces.size() != count) throw InputError("the faces found now are not those the report names");
  return faces;
}

// The axis a face's outputs stand about now (a record that was done has one).
image::Axis RecordedAxis(const Json& record, int face) {
  const Json& r = FaceRecordJson(record, face);
  const Json angle = r.value("angle", Json(0.0)), shift = r.value("shift", Json(0));
  return {angle.is_number() ? angle.get<double>() : 0.0, shift.is_number() ? shift.get<std::int32_t>() : 0};
}

struct Drawn {
  std::vector<EncodedOutput> outputs;  // `face` is the index among the corrections
  std::vector<CorrectedFace> faces;
};

// One face's outputs about its corrected axis, written aside.
void DrawFace(const image::DecodedImage& photo, const Batch& batch, const std::optional<image::Face>& face,
              std::size_t index, Workspace& workspace, Drawn& drawn) {
  CorrectedFace& done = drawn.faces[index];
  const Correction& c = done.correction;
  Options options = batch.options;
  options.side = c.side.value_or(batch.options.side);
  options.fill = c.fill.value_or(batch.options.fill);
  options.rotate = c.angle;
  options.slide = c.shift;
  options.rotateGiven = options.slideGiven = true;
  const std::int32_t halfWidth = photo.surface.Width() / 2;
  if (c.shift > halfWidth || c.shift < -halfWidth) {
    throw InputError("shift " + std::to_string(c.shift) + " is more than half the photo's width (" +
                     std::to_string(halfWidth) + " pixels)");
  }
  const AxisChoice choice{{c.angle, c.shift}, face, std::nullopt, {}};
  AxisDrawing drawing(photo.surface, choice, options);
  done.values.angle = c.angle;
  done.values.shift = c.shift;
  done.values.side = SideName(options.side);
  done.values.axisFrom = kCorrected;
  done.values.scoreAfter = RecordedScore(drawing.Modified());
  const Thumbnails thumbnails(options, batch.path);
  thumbnails.Region(photo.surface, choice, static_cast<std::size_t>(c.face - 1), done.values);
  for (const PlannedOutput& output : FaceOutputs(batch, c.face, options.side)) {
    const image::Surface& picture = drawing.Picture(output.kind);
    thumbnails.Result(picture, output.kind, static_cast<std::size_t>(c.face - 1), done.values);
    image::EncodeImage(options.ext, picture, options.quality, photo.iccProfile, workspace.jpeg[0], workspace.encoded);
    drawn.outputs.push_back(WriteAside(output.path, workspace.encoded, index));
  }
}

// The overlay with every face's axis as it now stands, listed with the first face.
void DrawOverlay(const image::Surface& photo, const Batch& batch, const std::vector<std::optional<image::Face>>& faces,
                 Drawn& drawn) {
  std::vector<image::MarkedAxis> marked;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const int face = static_cast<int>(k) + 1;
    const auto corrected = std::find_if(drawn.faces.begin(), drawn.faces.end(), [&](const CorrectedFace& f) {
      return f.correction.face == face && f.error.empty();
    });
    const image::Axis axis = corrected != drawn.faces.end()
                                 ? image::Axis{corrected->correction.angle, corrected->correction.shift}
                                 : RecordedAxis(batch.record, face);
    marked.push_back({axis, faces[k]});
  }
  // Listed apart (the spare slot after the faces'): it stays where the record has it.
  drawn.outputs.push_back(
      WriteAside(OverlayPath(batch), image::EncodePng(image::Overlay(photo, marked)), drawn.faces.size()));
}

void Redraw(const Batch& batch, const std::atomic<bool>& stop, Workspace& workspace, Drawn& drawn) {
  for (CorrectedFace& face : drawn.faces)
    RecordFailures(face.values, [&] { CheckSameOutputs(batch, face.correction.face); });
  for (CorrectedFace& face : drawn.faces) std::swap(face.error, face.values.error);
  if (std::none_of(drawn.faces.begin(), drawn.faces.end(), [](const CorrectedFace& f) { return f.error.empty(); }))
    return;
  const image::DecodedImage photo = image::DecodePhoto(ReadInput(batch.path, workspace), batch.options.MaxPixels());
  const std::vector<std::optional<image::Face>> faces = FacesAgain(photo.surface, batch);
  for (std::size_t i = 0; i < drawn.faces.size(); ++i) {
    CorrectedFace& face = drawn.faces[i];
    if (!face.error.empty()) continue;
    const std::size_t before = drawn.outputs.size();
    RecordFailures(face.values, [&] {
      if (stop) throw InputError("interrupted");
      DrawFace(photo, batch, faces[static_cast<std::size_t>(face.correction.face - 1)], i, workspace, drawn);
    });
    std::swap(face.error, face.values.error);
    // A face that failed half-way writes nothing.
    while (!face.error.empty() && drawn.outputs.size() > before) drawn.outputs.pop_back();
  }
  if (std::none_of(drawn.faces.begin(), drawn.faces.end(), [](const CorrectedFace& f) { return f.error.empty(); }))
    return;
  if (batch.options.overlay) DrawOverlay(photo.surface, batch, faces, drawn);
  // The outputs listed by face; the overlay stays listed where it was.
  Record named;
  named.otherFaces.resize(drawn.faces.size());
  CommitOutputs(drawn.outputs, stop, true, named);
  for (std::size_t i = 0; i < drawn.faces.size(); ++i) {
    CorrectedFace& face = drawn.faces[i];
    if (!face.error.empty()) continue;
    face.values.outputs = named.OfFace(i).outputs;
    if (face.correction.face == 1 && batch.options.overlay) face.values.outputs.push_back(OverlayPath(batch).string());
  }
}

}  // namespace

std::vector<CorrectedFace> RedrawCorrected(const InputCorrections& input, const Json& record, const Options& options,
                                           const std::atomic<bool>& stop, Workspace& workspace) {
  const Json path = ExactNames(record, field::kFile);
  const std::string file = path.get<std::string>();
  const auto face = record.find("face");
  const Batch batch{record, options, file, options.outputDir.value_or(fs::path(file).parent_path().string()),
                    options.allFaces && face != record.end() && !face->is_null()};
  Drawn drawn;
  for (const Correction& c : input.corrections) drawn.faces.push_back({c, {}, {}});
  Record failure;
  RecordFailures(failure, [&] { Redraw(batch, stop, workspace, drawn); });
  if (failure.Failed()) {
    for (CorrectedFace& f : drawn.faces) {
      if (f.error.empty()) f.error = failure.error;
    }
  }
  return drawn.faces;
}

}  // namespace cli
