#pragma once
// JPEG decoding (baseline and progressive) into a surface, with libjpeg-turbo
// behind its own error handler: a bad file is an exception, never an abort.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/exif_orientation.h"
#include "image/codecs/photo_metadata.h"
#include "image/codecs/pixel_limit.h"
#include "image/core/surface.h"

namespace image {

struct JpegInfo {
  int width = 0;
  int height = 0;
  bool progressive = false;
  int components = 0;
};

// Grey pictures decode to colour, and so do CMYK and YCCK ones (either the
// plain or the inverted form that Adobe software writes). Throws CodecError
// with a readable reason. Pictures of more than maxPixels are refused from
// their header, before any pixel memory is reserved.
Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kDefaultMaxPixels);
// The same, also reading the ICC profile and the EXIF orientation, which it
// applies as the rows come, a band at a time (a photo stored sideways is
// never also held as stored: that copy cost a second picture's memory and
// its pages). A damaged tag or profile is left out, never an error; bytes
// skipped outside the picture data leave a note (JpegReader::Note).
Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);
JpegInfo ReadJpegInfo(std::span<const std::uint8_t> data);

// A JPEG decoded a band of rows at a time, top to bottom, as DecodeJpeg
// decodes it whole: a photo need never be held whole. Throws CodecError from
// any step; the reader is then of no further use.
class JpegReader {
 public:
  // Reads the header, checks the limit, and with `metadata` reads the
  // orientation (not applied) and the profile. `data` must outlive the reader.
  JpegReader(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata* metadata);
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  ~JpegReader();

  int Width() const;
  int Height() const;
  // The next rows into rows 0, 1, ... of `band` (as wide as the picture):
  // as many as it holds, fewer at the end. Returns how many.
  int ReadRows(Surface& band);
  // What was skipped so far with the picture left whole (stray bytes before
  // a marker, as a cut metadata segment leaves them), for the user to hear;
  // empty when nothing was. Damage to the picture data is an error instead.
  std::string Note() const;

  class Decompressor;  // libjpeg's state, behind its error guard

 private:
  std::unique_ptr<Decompressor> decompressor_;
  bool ink_ = false;  // CMYK or YCCK: turned into light row by row
  bool finished_ = false;
  std::vector<std::uint8_t> inkRows_;
};

}  // namespace image
