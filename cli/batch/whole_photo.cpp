/*
 * Decodes an input and chooses its axes, then draws about each axis. AxisDrawing runs the update
 * once for the modified photo and again for each side in Picture, reusing the same two surfaces,
 * and cuts the result to the head with --crop. The helpers name each face's outputs and take the
 * mirror score that the record keeps.
 */
#include "cli/batch/whole_photo.h"

#include <cmath>

#include "image/analysis/head_crop.h"
#include "image/analysis/symmetry_score.h"

namespace cli {

ChosenPhoto DecodeAndChoose(std::span<const std::uint8_t> bytes, const Options& options, Record& record) {
  ChosenPhoto chosen{image::DecodePhoto(bytes, options.MaxPixels()), {}};
  chosen.choices = ChooseAxes(chosen.decoded.surface, options, record);
  const std::string& note = chosen.decoded.note;
  record.readNote = note;
  // The decoder's note goes before any note ChooseAxes left: "a" with "b" becomes "a; b".
  if (!note.empty()) record.note = note + (record.note.empty() ? "" : "; " + record.note);
  if (WantsScores(options)) record.scoreBefore = RecordedScore(chosen.decoded.surface);
  return chosen;
}

AxisDrawing::AxisDrawing(const image::Surface& photo, const AxisChoice& choice, const Options& options)
    : photo_(photo),
      axis_(choice.axis),
      settings_(image::DrawingSettings(choice.axis)),
      fill_(options.fill),
      // The update clears both before it draws.
      modified_(image::Surface::ForOverwrite(photo.Width(), photo.Height())),
      result_(image::Surface::ForOverwrite(photo.Width(), photo.Height())),
      crop_(CutOf(photo, choice, options)) {
  image::RunUpdate(photo_, modified_, result_, settings_);
}

std::optional<image::PixelRect> CutOf(const image::Surface& photo, const AxisChoice& choice, const Options& options) {
  if (!options.crop || !choice.face) return std::nullopt;
  return image::HeadAndShoulders(photo.Width(), photo.Height(), *choice.face, choice.axis.angle);
}

const image::Surface& AxisDrawing::Picture(OutputKind kind) {
  if (kind != OutputKind::Modified) {
    // Each side's result is redrawn into result_ with that side's settings; the modified photo
    // drawn in the constructor is not drawn again.
    settings_ = image::DrawingSettings(axis_, SideOf(kind), fill_);
    image::RunUpdate(photo_, modified_, result_, settings_);
  }
  const image::Surface& drawn = kind == OutputKind::Modified ? modified_ : result_;
  if (!crop_) return drawn;
  // The cut is held in cut_, so the reference returned lasts only until the next Picture call.
  cut_ = image::Crop(drawn, *crop_);
  return *cut_;
}

std::filesystem::path OutputPathOf(const PlannedOutput& output, const AxisChoice& choice, std::size_t face,
                                   const Options& options) {
  if (!options.allFaces || !choice.face) return output.path;
  return FaceOutputPath(output.path, static_cast<int>(face) + 1);
}

bool WantsScores(const Options& options) { return options.report.has_value() || options.sheet.has_value(); }

std::optional<double> RecordedScore(const image::Surface& surface) {
  const double score = image::MirrorDifference(surface);
  if (std::isnan(score)) return std::nullopt;
  // Rounded to two decimals: 3.14159 gives 314.159, rounded to 314, so 3.14.
  return std::round(score * 100) / 100;
}

}  // namespace cli
