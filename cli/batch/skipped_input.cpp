/*
 * Builds the record of an input that --resume skips. It uses the earlier report's record when the
 * page's pictures are there. Otherwise, when a report or page wants the record, it decodes the
 * input again and repeats RenderWhole's description, pictures and scores without writing outputs.
 * Otherwise it only lists the outputs.
 */
#include "cli/batch/skipped_input.h"

#include <utility>

#include "cli/batch/input_error.h"
#include "cli/batch/thumbnails.h"
#include "cli/batch/whole_photo.h"

namespace cli {
namespace {

// A skipped input's record says so.
constexpr const char* kOutputsExist = "outputs exist";

// The record as drawing the photo whole gives it: the outputs named, not
// written; the small pictures and scores made again.
void DescribeAgain(const ChosenPhoto& photo, const InputJob& job, Record& record) {
  const Thumbnails thumbnails(job.options, record.file);
  thumbnails.Preview(photo.decoded.surface, record);
  for (std::size_t face = 0; face < photo.choices.size(); ++face) {
    const AxisChoice& choice = photo.choices[face];
    // Face 0 is described into the record itself; each further face gets a new otherFaces entry,
    // appended before OfFace(face) reaches it.
    DescribeChoice(choice, record, face == 0 ? record : record.otherFaces.emplace_back());
    thumbnails.Region(photo.decoded.surface, choice, face, record.OfFace(face));
    AxisDrawing drawing(photo.decoded.surface, choice, job.options);
    if (WantsScores(job.options)) record.OfFace(face).scoreAfter = RecordedScore(drawing.Modified());
    for (const PlannedOutput& output : job.plan.outputs) {
      if (job.stop) throw InputError("interrupted");
      if (output.kind == OutputKind::Overlay) continue;
      record.OfFace(face).outputs.push_back(OutputPathOf(output, choice, face, job.options).string());
      if (thumbnails.Wanted(output.kind))
        thumbnails.Result(drawing.Picture(output.kind), output.kind, face, record.OfFace(face));
    }
  }
  // The overlay is one file for all faces, so its path goes once onto the top record after every
  // face is done.
  for (const PlannedOutput& output : job.plan.outputs) {
    if (output.kind == OutputKind::Overlay) record.outputs.push_back(output.path.string());
  }
}

// Whether the earlier run's record can stand; the record then is it.
bool TakeEarlier(const InputJob& job, Record& record) {
  const Thumbnails thumbnails(job.options, record.file);
  if (!job.plan.earlier || !thumbnails.Found(job.plan.outputs, record)) return false;
  // This is a copy, since the plan's earlier record is shared and const; the picture paths that
  // Found put into `record` are moved over it so that they name this page's files.
  Record earlier = *job.plan.earlier;
  earlier.thumbInput = std::move(record.thumbInput);
  earlier.thumbLeft = std::move(record.thumbLeft);
  earlier.thumbRight = std::move(record.thumbRight);
  earlier.thumbPreview = std::move(record.thumbPreview);
  record = std::move(earlier);
  return true;
}

}  // namespace

void RecordSkipped(const InputJob& job, Record& record) {
  if (!TakeEarlier(job, record)) {
    if (!job.options.report && !job.options.sheet) {
      record.outputs = job.plan.done;
    } else if (job.stop) {
      record.error = "interrupted";
      return;
    } else {
      RecordFailures(record, [&] {
        DescribeAgain(DecodeAndChoose(ReadInput(record.file, job.workspace), job.options, record), job, record);
      });
    }
  }
  record.skipped = kOutputsExist;
}

}  // namespace cli
