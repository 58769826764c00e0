#pragma once
// TIFF pages that libtiff's RGBA reader cannot read, or reads with the wrong
// colours, read here sample by sample: 12-bit integer and 32-bit floating
// point grey or RGB (scientific and camera tools write them), and CIELab
// (converted through Little CMS: libtiff's own conversion turns white
// yellowish). In strips or tiles, samples of a pixel side by side.
#include <tiffio.h>

#include <optional>
#include <string>

#include "image/core/surface.h"

namespace image {

struct TiffSampleForm {
  enum class Kind { Integer, Float, Lab };
  Kind kind = Kind::Integer;
  int bits = 8;        // per sample
  int samples = 1;     // per pixel, extra ones included
  int colours = 1;     // 1 grey, 3 RGB or L*a*b*
  bool alpha = false;  // the first extra sample is (associated or not) alpha
  bool premultiplied = false;
  bool whiteIsZero = false;
  bool iccLab = false;  // a* and b* unsigned, offset by half their range
};

// The page's form when it is read here; nothing when libtiff's reader reads
// it. Throws CodecError naming what the page holds when neither reads it
// (signed or complex samples, floating point of other than 32 bits, ...).
std::optional<TiffSampleForm> SampleFormOf(TIFF* tiff);

// Every pixel of the page, 0xFFRRGGBB (alpha laid over white): floating
// point samples 0 to 1 map to 0 to 255, clamped; integers keep their top 8
// bits (rounded). False when its data cannot be read.
bool ReadSamples(TIFF* tiff, const TiffSampleForm& form, Surface& surface);

}  // namespace image
