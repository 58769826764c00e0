#pragma once
// An input drawn from the whole photo, decoded at once: what its axes are and
// the pictures drawn about each. Its outputs (whole_render.h) and --resume's
// record of an input skipped (skipped_input.h) take the same pictures.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "cli/batch/axis_choice.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "image/codecs/decode_image.h"
#include "image/core/crop.h"
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace cli {

// The photo upright, as the camera's orientation tag says, and the axes its
// outputs are drawn about (at least one).
struct ChosenPhoto {
  image::DecodedImage decoded;
  std::vector<AxisChoice> choices;
};

// Decodes and chooses; the record gets the decoder's note and the score
// before. Throws InputError or CodecError.
ChosenPhoto DecodeAndChoose(std::span<const std::uint8_t> bytes, const Options& options, Record& record);

// The frame the outputs about `choice` are cut to: the head and shoulders of
// its face with --crop, none otherwise.
std::optional<image::PixelRect> CutOf(const image::Surface& photo, const AxisChoice& choice, const Options& options);

// The pictures drawn about one axis: the modified photo, drawn at once, and
// each side's result when asked for, cut to the face with --crop.
class AxisDrawing {
 public:
  AxisDrawing(const image::Surface& photo, const AxisChoice& choice, const Options& options);

  // The modified photo, whole, as its score is taken.
  const image::Surface& Modified() const { return modified_; }
  // The picture of an output of that kind (not the overlay), valid until the
  // next call.
  const image::Surface& Picture(OutputKind kind);

 private:
  const image::Surface& photo_;
  image::Axis axis_;
  image::UpdateSettings settings_;
  bool fill_;
  image::Surface modified_, result_;
  std::optional<image::PixelRect> crop_;
  std::optional<image::Surface> cut_;
};

// Where the output goes for the (face + 1)-th choice: numbered per face with
// --faces all.
std::filesystem::path OutputPathOf(const PlannedOutput& output, const AxisChoice& choice, std::size_t face,
                                   const Options& options);

// Whether the record gets the scores before and after: only a report or a
// page shows them, and they cost as much as a third of a plain batch's time.
bool WantsScores(const Options& options);
// The mirror difference as a record keeps it, to two decimals; none where it
// is undefined.
std::optional<double> RecordedScore(const image::Surface& surface);

}  // namespace cli
