#pragma once
// Pictures in the formats phones, browsers and scanners write, made from a
// surface with each format's own library: HEIC and AVIF (libheif, also as a
// grid of tiles the way phones store their photos), WebP (libwebp), TIFF
// (libtiff) and the PNG forms the project's own writer never makes (libpng).
#include <cstdint>
#include <vector>

#include "image/core/surface.h"

namespace image::testing {

using Bytes = std::vector<std::uint8_t>;

struct HeifOptions {
  bool avif = false;  // AV1 instead of HEVC
  int quality = 90;   // 100: lossless HEVC/AV1 in RGB 4:4:4
  // Lossy chroma: "420", "422" or "444"; null for the encoder's own choice.
  const char* chroma = nullptr;
  int bitDepth = 8;  // 8 or 10
  // Written by libheif as rotation and mirror properties (1 to 8, the EXIF
  // tag's values): the stored pixels are `picture` turned back accordingly.
  int orientation = 1;
  Bytes exif;             // a TIFF structure, stored as the image's Exif item
  Bytes icc;              // an ICC profile, stored as the image's colour box
  int nclxPrimaries = 0;  // when not 0 (and no profile): an nclx colour box
  int nclxTransfer = 13;
  int nclxMatrix = 6;  // how YCbCr is made from RGB
  bool nclxFullRange = true;
  Bytes alpha;  // one value per pixel, or empty for an opaque picture
};
// A single coded image.
Bytes HeifFile(const Surface& picture, const HeifOptions& options = {});

// libheif's single-image file `file` (HEVC or AV1) written again with
// `properties` (whole boxes) added to its image after the ones libheif gave
// it, in that order: irot, imir and clap apply in the order they are listed.
Bytes HeifWithProperties(const Bytes& file, const std::vector<Bytes>& properties);
Bytes HeifRotation(int quarterTurns);  // irot: anticlockwise quarter turns, 0 to 3
Bytes HeifMirror(bool topToBottom);    // imir: top to bottom, else left to right
// clap: a width x height clean aperture whose centre lies the offsets (in
// 1/offsetDenominator pixels) from the picture's centre.
Bytes HeifCleanAperture(int width, int height, int horizontalOffset, int verticalOffset, int offsetDenominator = 1);

// A grid of `tile` x `tile` HEVC tiles (the last row and column padded, the
// grid's size cutting them), each coded apart: the primary image as phones
// store it. `rotation` (0 to 3, quarter turns anticlockwise) becomes an irot
// property; the stored pixels are `picture` turned back. `exif` becomes an
// Exif item of the grid, stored behind "Exif\0\0".
Bytes HeifGrid(const Surface& picture, int tile, int rotation = 0, const Bytes& exif = {}, int quality = 90);
// The same tiles put together by an overlay (iovl) on a canvas of the given
// size, each where the grid would put it; the item declares the picture's size.
Bytes HeifOverlay(const Surface& picture, int tile, int canvasWidth, int canvasHeight);

struct WebpOptions {
  int quality = 90;  // 100: lossless
  Bytes alpha;       // one value per pixel, or empty for an opaque picture
  Bytes exif;        // TIFF structure for an EXIF chunk
  Bytes icc;         // for an ICCP chunk
};
Bytes WebpFile(const Surface& picture, const WebpOptions& options = {});
// Two frames, each the picture shifted; the first is shown first.
Bytes AnimatedWebp(const Surface& first, const Surface& second);

enum class TiffForm { Rgb8, Rgb16, Grey8, Grey16, Palette, Cmyk, RgbAlpha };
struct TiffOptions {
  TiffForm form = TiffForm::Rgb8;
  bool tiled = false;   // 16 x 16 tiles instead of strips of 8 rows
  int orientation = 1;  // the tag, written as given (pixels as given too)
  Bytes icc;
  int pages = 1;  // further pages are a small grey picture each
  Bytes alpha;    // for RgbAlpha, one value per pixel (unassociated)
};
// Deflate-compressed. Palette pictures take the first 256 colours met
// (enough for the test pictures); CMYK holds naive inks (K as the
// complement of the brightest channel).
Bytes TiffFile(const Surface& picture, const TiffOptions& options = {});

// A page of samples as TIFF stores them (rows one after another, each padded
// to whole bytes; 12-bit samples packed high bits first; others in the
// machine's order), for the forms TiffFile does not make: 12-bit, floating
// point, CIELab, signed. Deflate-compressed, in strips of 8 rows or 16 x 16
// tiles.
struct TiffRawPage {
  int width = 0, height = 0;
  int samplesPerPixel = 1;
  int bits = 8;
  std::uint16_t photometric = 1;   // PHOTOMETRIC_MINISBLACK
  std::uint16_t sampleFormat = 1;  // SAMPLEFORMAT_UINT
  std::vector<std::uint16_t> extraSamples;
  bool tiled = false;
  Bytes data;
};
Bytes TiffRawFile(const TiffRawPage& page);

enum class PngForm { Rgb16, GreyAlpha, PaletteWithTransparency };
struct PngLayout {
  bool interlaced = false;  // Adam7: the rows come in seven passes
  Bytes exifAfterPixels;    // an eXIf chunk (a TIFF structure) after the pixels
};
// Rgb16: each channel as c * 257; GreyAlpha: the picture's red channel as
// grey with `alpha`; PaletteWithTransparency: the first 256 colours met, and
// `alpha` per palette entry of the colour at that pixel.
Bytes PngFile(const Surface& picture, PngForm form, const Bytes& alpha = {}, const PngLayout& layout = {});

}  // namespace image::testing
