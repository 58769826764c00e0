/*
 * Decides which TIFF pages are read here rather than by libtiff's RGBA reader, and reads them.
 * SampleFormOf returns a TiffSampleForm for 12-bit integer, 32-bit floating-point and CIELab or
 * ICCLab pages, returns nothing for the integer depths libtiff's reader takes, and throws
 * CodecError for pages that neither reader takes. ReadSamples then gathers strips or tiles into a
 * band of whole rows and turns each row into 0xAARRGGBB pixels, with Lab going through an lcms2
 * transform to sRGB. It then lays any alpha over white, and it returns false on a bad layout or
 * bad data instead of throwing.
 */
#include "image/codecs/tiff_samples.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/over_white.h"

namespace image {
namespace {

[[noreturn]] void Refuse(const std::string& what) {
  throw CodecError(
      "cannot decode TIFF: " + what +
      " are not read (integer samples of 1, 2, 4, 8, 12 or 16 bits, 32-bit floating-point and CIELab ones are)");
}

std::string Bits(int bits) { return std::to_string(bits) + "-bit "; }

bool Grey(std::uint16_t photometric) {
  return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

// What the page holds, when it is read here or by nobody.
std::optional<TiffSampleForm::Kind> KindOf(std::uint16_t format, int bits, std::uint16_t photometric) {
  // Lab is tested first because its a* and b* are signed, so a signed format is refused only for
  // other pages.
  const bool lab = photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB;
  if (format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP) Refuse("complex samples");
  if (format == SAMPLEFORMAT_IEEEFP && bits != 32) Refuse(Bits(bits) + "floating-point samples");
  if (format == SAMPLEFORMAT_INT && !lab) Refuse("signed " + Bits(bits) + "integer samples");
  const std::string photometricName = "photometric interpretation " + std::to_string(photometric);
  if (lab) {
    if (bits != 8 && bits != 16) Refuse(Bits(bits) + "CIELab samples");
    return TiffSampleForm::Kind::Lab;
  }
  if (format == SAMPLEFORMAT_IEEEFP) {
    if (!Grey(photometric) && photometric != PHOTOMETRIC_RGB) Refuse("floating-point samples of " + photometricName);
    return TiffSampleForm::Kind::Float;
  }
  // Only 12-bit integers go on from here; the depths libtiff's reader takes return nothing.
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) return std::nullopt;  // libtiff's reader
  if (bits != 12) Refuse(Bits(bits) + "integer samples");
  if (!Grey(photometric) && photometric != PHOTOMETRIC_RGB) Refuse("12-bit samples of " + photometricName);
  return TiffSampleForm::Kind::Integer;
}

}  // namespace

std::optional<TiffSampleForm> SampleFormOf(TIFF* tiff) {
  std::uint16_t bits = 1, format = SAMPLEFORMAT_UINT, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t extra = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return std::nullopt;
  const std::optional<TiffSampleForm::Kind> kind = KindOf(format, bits, photometric);
  if (!kind) return std::nullopt;
  TiffSampleForm form;
  form.kind = *kind;
  form.bits = bits;
  form.samples = samples;
  // There is one colour for grey and for Lab pages holding L* alone, and three otherwise: a Lab
  // page of four samples has three colours and one extra sample.
  form.colours = Grey(photometric) || (*kind == TiffSampleForm::Kind::Lab && samples < 3) ? 1 : 3;
  form.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
  form.iccLab = photometric == PHOTOMETRIC_ICCLAB;
  if (samples < form.colours) Refuse("pages of fewer samples than colours");
  if (planar != PLANARCONFIG_CONTIG && samples > 1) Refuse(Bits(bits) + "samples in separate planes");
  // Only the first extra sample is looked at, and it is the one read as alpha, right after the
  // colours.
  if (samples > form.colours && extra > 0 && extraTypes != nullptr) {
    form.alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    form.premultiplied = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return form;
}

namespace {

// Sample `i` of a row, as stored: 12-bit samples packed high bits first,
// others in the machine's order (libtiff swaps them).
double SampleAt(const std::uint8_t* row, std::size_t i, const TiffSampleForm& form) {
  switch (form.bits) {
    case 8: return row[i];
    case 12: {
      // Two 12-bit samples share three bytes: from the bytes AB CD EF, sample 0 is ABC and sample
      // 1 is DEF, both in hex.
      const std::uint8_t* const b = row + i * 12 / 8;
      return (i % 2 == 0) ? (b[0] << 4 | b[1] >> 4) : ((b[0] & 0x0F) << 8 | b[1]);
    }
    case 16: {
      std::uint16_t value = 0;
      std::memcpy(&value, row + 2 * i, 2);
      return value;
    }
    default: {
      float value = 0;
      std::memcpy(&value, row + 4 * i, 4);
      return value;
    }
  }
}

std::uint32_t ToByte(double value, const TiffSampleForm& form) {
  if (form.kind == TiffSampleForm::Kind::Float) {
    // Floats are clamped to 0..1, so 0.5 gives 128, while negatives, zero and NaN give 0.
    if (!(value > 0)) return 0;  // also NaN
    return static_cast<std::uint32_t>(std::lround(std::min(value, 1.0) * 255));
  }
  // Integers are scaled by their own top value: a 12-bit 2048 gives 2048 × 255 / 4095 ≈ 127.5,
  // which rounds to 128.
  const double top = form.bits == 8 ? 255 : form.bits == 12 ? 4095 : 65535;
  return static_cast<std::uint32_t>(std::lround(value * 255 / top));
}

struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using LabTransform = std::unique_ptr<void, TransformDeleter>;
struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};

// L* a* b* (D50, as TIFF and ICC take them) to sRGB, white to white.
LabTransform LabToSrgb() {
  const std::unique_ptr<void, ProfileCloser> lab(cmsCreateLab4Profile(nullptr));
  const std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
  if (!lab || !srgb) return nullptr;
  return LabTransform(
      cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0));
}

// CIELab stores L* from 0 to the top and a*, b* signed; ICCLab a*, b*
// unsigned, offset by half their range.
cmsCIELab LabAt(const std::uint8_t* row, std::size_t x, const TiffSampleForm& form) {
  const std::size_t at = x * form.samples;
  const double top = form.bits == 8 ? 255 : 65535;
  // 16-bit chroma comes in steps of 1/256 of a* and b*, and 8-bit chroma in whole steps.
  const double unit = form.bits == 8 ? 1 : 256;
  cmsCIELab lab{SampleAt(row, at, form) * 100 / top, 0, 0};
  // A page of L* alone keeps a* = b* = 0, which is a neutral grey.
  if (form.colours < 3) return lab;
  // SampleAt reads samples unsigned, so the sign is restored here: an 8-bit CIELab 200 gives 200 -
  // 256 = -56, and an 8-bit ICCLab 128 gives 0.
  const auto chroma = [&](std::size_t i) {
    const double raw = SampleAt(row, at + i, form);
    if (form.iccLab) return raw / unit - 128;
    const double half = form.bits == 8 ? 128 : 32768;
    return (raw >= half ? raw - 2 * half : raw) / unit;
  };
  lab.a = chroma(1);
  lab.b = chroma(2);
  return lab;
}

void ConvertRow(const std::uint8_t* row, const TiffSampleForm& form, void* transform, std::vector<cmsCIELab>& lab,
                std::vector<std::uint8_t>& rgb, Pixel* out, int width) {
  const std::uint32_t invert = form.whiteIsZero ? 0xFF : 0;
  if (form.kind == TiffSampleForm::Kind::Lab) {
    // The whole row is converted in one call, so lab and rgb must hold width entries, which
    // ReadSamples arranges.
    for (int x = 0; x < width; ++x) lab[static_cast<std::size_t>(x)] = LabAt(row, static_cast<std::size_t>(x), form);
    cmsDoTransform(transform, lab.data(), rgb.data(), static_cast<cmsUInt32Number>(width));
  }
  for (int x = 0; x < width; ++x) {
    const std::size_t at = static_cast<std::size_t>(x) * form.samples;
    std::uint32_t r = 0, g = 0, b = 0;
    if (form.kind == TiffSampleForm::Kind::Lab) {
      r = rgb[3 * static_cast<std::size_t>(x)], g = rgb[3 * static_cast<std::size_t>(x) + 1];
      b = rgb[3 * static_cast<std::size_t>(x) + 2];
    } else if (form.colours == 1) {
      r = g = b = ToByte(SampleAt(row, at, form), form) ^ invert;
    } else {
      r = ToByte(SampleAt(row, at, form), form), g = ToByte(SampleAt(row, at + 1, form), form);
      b = ToByte(SampleAt(row, at + 2, form), form);
    }
    // Alpha, if any, is the sample after the colours, and it is scaled like them.
    const std::uint32_t a = form.alpha ? ToByte(SampleAt(row, at + form.colours, form), form) : 0xFF;
    out[x] = a << 24 | r << 16 | g << 8 | b;
  }
}

}  // namespace

bool ReadSamples(TIFF* tiff, const TiffSampleForm& form, Surface& surface) {
  const int width = surface.Width(), height = surface.Height();
  const bool tiled = TIFFIsTiled(tiff) != 0;
  std::uint32_t tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    // Tiles are whole bytes wide in any depth read here (widths are multiples of 16).
    if (tileWidth == 0 || tileHeight == 0 || tileWidth % 16 != 0) return false;
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  }
  // A RowsPerStrip larger than the page becomes one band of the whole page; on a tiled page, a
  // band is one row of tiles.
  const std::uint32_t bandRows =
      std::clamp<std::uint32_t>(tiled ? tileHeight : rowsPerStrip, 1, static_cast<std::uint32_t>(height));
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * form.samples * form.bits + 7) / 8;
  // The packed row size must agree with libtiff's: 5 pixels of 12-bit grey are 60 bits, which
  // makes 8 bytes.
  if (static_cast<std::uint64_t>(TIFFScanlineSize64(tiff)) != rowBytes) return false;
  std::vector<std::uint8_t> band(rowBytes * bandRows);
  std::vector<std::uint8_t> piece(tiled ? static_cast<std::size_t>(std::max<tmsize_t>(TIFFTileSize(tiff), 0)) : 0);
  const LabTransform transform = form.kind == TiffSampleForm::Kind::Lab ? LabToSrgb() : nullptr;
  if (form.kind == TiffSampleForm::Kind::Lab && !transform) return false;
  std::vector<cmsCIELab> lab(form.kind == TiffSampleForm::Kind::Lab ? static_cast<std::size_t>(width) : 0);
  std::vector<std::uint8_t> rgb(lab.size() * 3);
  for (std::uint32_t top = 0; top < static_cast<std::uint32_t>(height); top += bandRows) {
    const std::uint32_t rows = std::min(bandRows, static_cast<std::uint32_t>(height) - top);
    if (!tiled) {
      const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
      // Bands are as tall as strips, so TIFFComputeStrip finds the strip that starts at row top; a
      // short read fails the page.
      if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), band.data(), want) < want) return false;
    } else {
      const std::size_t tileRowBytes = static_cast<std::size_t>(tileWidth) * form.samples * form.bits / 8;
      // libtiff's tile buffer must hold tileHeight rows at the width read here.
      if (piece.size() < tileRowBytes * tileHeight) return false;
      for (std::uint32_t left = 0; left < static_cast<std::uint32_t>(width); left += tileWidth) {
        if (TIFFReadTile(tiff, piece.data(), left, top, 0, 0) < 0) return false;
        const std::size_t offset = static_cast<std::size_t>(left) * form.samples * form.bits / 8;
        // A tile cut by the right edge is copied only up to the row's end: at width 100, tile
        // width 64 and 8-bit grey, the second tile gives 36 bytes.
        const std::size_t bytes = std::min(tileRowBytes, rowBytes - offset);
        // Tile rows below the page are not copied, because rows stops at the page's height.
        for (std::uint32_t r = 0; r < rows; ++r) {
          std::memcpy(band.data() + rowBytes * r + offset, piece.data() + tileRowBytes * r, bytes);
        }
      }
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
      ConvertRow(band.data() + rowBytes * r, form, transform.get(), lab, rgb, surface.Row(static_cast<int>(top + r)),
                 width);
    }
  }
  if (form.alpha) LayOverWhite(surface, form.premultiplied ? AlphaForm::Premultiplied : AlphaForm::Straight);
  return true;
}

}  // namespace image
