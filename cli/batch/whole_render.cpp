/*
 * Encodes every output of an input drawn whole and writes each one aside. RenderWhole writes the
 * preview first. Then, for each choice, it describes the choice into the record, writes its region
 * picture and lets RenderAxis draw, picture and encode each output other than the overlay. The
 * overlay, marking all axes, comes last, and each written output is pushed onto `out` in that
 * order.
 */
#include "cli/batch/whole_render.h"

#include "cli/batch/input_error.h"
#include "cli/batch/thumbnails.h"
#include "image/analysis/overlay.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/png_codec.h"

namespace cli {
namespace {

// Outputs carry the input's colour profile, so that a colour-managed viewer
// shows them in the same colours.
EncodedOutput Encoded(const std::filesystem::path& path, const image::Surface& picture,
                      std::span<const std::uint8_t> iccProfile, const InputJob& job, std::size_t face) {
  Workspace& workspace = job.workspace;
  // Encoding fills the worker's reused `encoded` buffer with jpeg[0]'s scratch; WriteAside takes
  // it before the next output's encode fills it again.
  image::EncodeImage(job.options.ext, picture, job.options.quality, iccProfile, workspace.jpeg[0], workspace.encoded);
  return WriteAside(path, workspace.encoded, face);
}

// The outputs drawn about the (face + 1)-th axis.
void RenderAxis(const image::DecodedImage& decoded, const AxisChoice& choice, std::size_t face, const InputJob& job,
                const Thumbnails& thumbnails, Record& record, std::vector<EncodedOutput>& out) {
  AxisDrawing drawing(decoded.surface, choice, job.options);
  if (WantsScores(job.options)) record.OfFace(face).scoreAfter = RecordedScore(drawing.Modified());
  for (const PlannedOutput& output : job.plan.outputs) {
    // The stop flag is checked before each output, so an interruption fails the input between
    // writes.
    if (job.stop) throw InputError("interrupted");
    if (output.kind == OutputKind::Overlay) continue;
    // The picture is used in full here, before the next Picture call replaces it.
    const image::Surface& picture = drawing.Picture(output.kind);
    thumbnails.Result(picture, output.kind, face, record.OfFace(face));
    out.push_back(Encoded(OutputPathOf(output, choice, face, job.options), picture, decoded.iccProfile, job, face));
  }
}

}  // namespace

void RenderOverlay(const image::Surface& photo, const std::vector<AxisChoice>& choices, const InputJob& job,
                   std::vector<EncodedOutput>& out) {
  for (const PlannedOutput& output : job.plan.outputs) {
    if (output.kind != OutputKind::Overlay) continue;
    std::vector<image::MarkedAxis> marked;
    for (const AxisChoice& c : choices) marked.push_back({c.axis, c.face});
    // The overlay is one file for all faces, written as face 0.
    out.push_back(WriteAside(output.path, image::EncodePng(image::Overlay(photo, marked)), 0));
  }
}

std::vector<EncodedOutput> RenderWhole(const ChosenPhoto& photo, const InputJob& job, Record& record) {
  const Thumbnails thumbnails(job.options, record.file);
  thumbnails.Preview(photo.decoded.surface, record);
  std::vector<EncodedOutput> out;
  for (std::size_t face = 0; face < photo.choices.size(); ++face) {
    // Face 0's choice goes into the record itself and a further face's into a new otherFaces
    // entry, made before OfFace reaches it.
    DescribeChoice(photo.choices[face], record, face == 0 ? record : record.otherFaces.emplace_back());
    thumbnails.Region(photo.decoded.surface, photo.choices[face], face, record.OfFace(face));
    RenderAxis(photo.decoded, photo.choices[face], face, job, thumbnails, record, out);
  }
  RenderOverlay(photo.decoded.surface, photo.choices, job, out);
  return out;
}

}  // namespace cli
