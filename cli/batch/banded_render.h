#pragma once
// A plain batch's JPEG or PNG drawn a band of rows at a time, from the decoder
// straight to the JPEG writers, with the outputs as the whole drawing gives
// them: memory for a few dozen rows instead of three whole pictures (a
// 50-megapixel photo and its pictures are 600 MB), and no pass over any of
// them. Nothing may ask for the whole photo at once: no faces or axis search,
// no review page, no scores for a report; and the photo's turn must keep its
// rows as they are (see image/core/banded_update.h).
//
// Whether an input is drawn so is decided once, from the options and the
// file's header, before any pixel is read; every other input is drawn whole
// (whole_render.h).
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
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/photo_metadata.h"
#include "image/codecs/png_codec.h"
#include "image/core/banded_update.h"

namespace cli {

// Whether the options let a photo be drawn in bands: the given axis, no
// report or page, JPEG outputs only, each with a writer of its own.
bool BandsCanServe(const Options& options, const Plan& plan);

// A photo opened to be drawn in bands, its header read.
class BandedPhoto {
 public:
  // None when the input must be drawn whole: the options ask for more
  // (BandsCanServe), the file is neither JPEG nor PNG, it is stored turned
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
