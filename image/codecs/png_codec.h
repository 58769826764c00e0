#pragma once
// PNG in through libpng behind its own error handler (png_decode.cpp): a bad
// file is a CodecError, never an abort; out through a writer of our own over
// libdeflate (png_encode.cpp). Every colour type, bit depth (16-bit samples
// rounded to 8) and interlacing decodes to opaque 8-bit colour; transparent
// pixels, also those of a palette's or a grey picture's tRNS, are laid over
// white, the background of every surface.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
#include "image/codecs/pixel_limit.h"
#include "image/core/surface.h"

namespace image {

struct PngInfo {
  int width = 0;
  int height = 0;
};

// Throws CodecError with a readable reason.
PngInfo ReadPngInfo(std::span<const std::uint8_t> data);
// Refuses pictures of more than maxPixels pixels before reserving memory.
Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kDefaultMaxPixels);
// The same, also reading the ICC profile (iCCP) and the EXIF orientation
// (eXIf, before or after the pixels; not applied). A damaged chunk is left
// out, never an error.
Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

// Whether an eXIf chunk follows the pixels, so that the orientation is known
// only once every row is read. Reads the chunks' lengths and names only;
// false for a file cut short before one.
bool PngTellsOrientationAfterPixels(std::span<const std::uint8_t> data);

// A PNG decoded a band of rows at a time, top to bottom, so that a photo
// need never be held whole (DecodePng reads it as one band). Only a picture
// stored without interlacing can be read in several bands (Banded()); an
// interlaced one is read whole. Throws CodecError from any step; the reader
// is then of no further use.
class PngRowReader {
 public:
  // Reads the header, checks the limit, and reads the profile and the
  // orientation stored before the pixels. `data` must outlive the reader.
  PngRowReader(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;
  ~PngRowReader();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Banded() const { return banded_; }
  // The next rows into rows 0, 1, ... of `band` (as wide as the picture):
  // as many as it holds, fewer at the end. Returns how many.
  int ReadRows(Surface& band);
  // After the last row: the orientation of an eXIf chunk stored after the
  // pixels, when there is one (a damaged chunk there only loses what it held).
  void Finish(PhotoMetadata& metadata);

  class Reader;  // libpng's state, behind its error guard

 private:
  std::unique_ptr<Reader> reader_;
  int width_ = 0, height_ = 0, row_ = 0;
  bool banded_ = false, alpha_ = false;
};

// Eight-bit RGB without alpha, with the ICC colour profile when one is given.
// Throws CodecError.
std::vector<std::uint8_t> EncodePng(const Surface& surface, std::span<const std::uint8_t> iccProfile = {});

}  // namespace image
