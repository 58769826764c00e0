#pragma once
// A batch's JPEG outputs drawn and encoded a band of rows at a time, with
// the outputs as the whole drawing gives them: memory for a few dozen rows
// instead of two or three whole pictures (a 50-megapixel photo and its
// pictures are 600 MB), and no pass over any of them. Nothing may ask for the
// whole pictures at once: no review page, no scores for a report.
//
// Two ways in, each decided once: a plain batch's JPEG or PNG whose turn
// keeps its rows as they are (see image/core/banded_update.h) is drawn
// straight from the decoder, a band of the photo at a time (BandedPhoto,
// decided from the options and the file's header before any pixel is read);
// any other photo is decoded whole, its axes chosen, and its outputs drawn
// from it in bands (RenderBands). Where the options ask for more, the
// pictures are drawn whole (whole_render.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "cli/batch/axis_choice.h"
#include "cli/batch/encoded_output.h"
#include "cli/batch/input_job.h"
#include "cli/batch/whole_photo.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/photo_metadata.h"
#include "image/codecs/png_codec.h"
#include "image/core/banded_update.h"

namespace cli {

// Whether the options let a photo's outputs be drawn in bands: no report or
// page, JPEG outputs (the overlay apart), each with a writer of its own.
bool BandsCanServe(const Options& options, const Plan& plan);

// The outputs of a photo decoded whole, about each of its axes, drawn in
// bands (BandsCanServe must hold), and the overlay; encoded and written
// aside. The record gets each choice. Throws InputError or CodecError.
std::vector<EncodedOutput> RenderBands(const ChosenPhoto& photo, const InputJob& job, Record& record);

// A photo opened to be read and drawn in bands, its header read.
class BandedPhoto {
 public:
  // None when the input must be decoded whole: the options ask for more
  // (BandsCanServe, the axis given, no overlay), the file is neither JPEG nor PNG, it is stored turned
  // (also where a PNG tells so only after its pixels), a PNG is interlaced,
  // or the turn moves rows. `bytes` must outlive the photo. Throws
  // InputError (a --slide beyond half the width) or CodecError (a damaged
  // header), as the whole drawing would.
  static std::optional<BandedPhoto> Open(std::span<const std::uint8_t> bytes, const Plan& plan, const Options& options);

  const AxisChoice& Choice() const { return choice_; }

  // Every output, encoded and written aside; then the record gets the angle
  // and shift. Throws InputError or CodecError.
  std::vector<EncodedOutput> Render(const InputJob& job, Record& record);

 private:
  using Reader = std::variant<std::unique_ptr<image::JpegReader>, std::unique_ptr<image::PngRowReader>>;
  BandedPhoto(Reader reader, image::PhotoMetadata metadata, AxisChoice choice, image::BandedUpdate update)
      : reader_(std::move(reader)),
        metadata_(std::move(metadata)),
        choice_(std::move(choice)),
        update_(std::move(update)) {}

  Reader reader_;
  image::PhotoMetadata metadata_;
  AxisChoice choice_;
  image::BandedUpdate update_;
};

}  // namespace cli
