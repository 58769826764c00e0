#include "image/codecs/tiff_decode.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "image/codecs/icc_profile.h"
#include "image/codecs/over_white.h"
#include "image/codecs/pixel_limit.h"
#include "image/codecs/tiff_samples.h"

namespace image {
namespace {

// libtiff reads the file through these, straight from the caller's bytes.
struct MemoryFile {
  std::span<const std::uint8_t> data;
  std::uint64_t at = 0;
  std::string error;  // the first error libtiff reported
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t Read(thandle_t handle, void* out, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (size < 0 || file.at > file.data.size()) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.data.size() - file.at);
  std::memcpy(out, file.data.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  const std::uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.data.size() : 0;
  // Offsets are unsigned; one past any sensible file is an error, as a
  // negative position would be.
  if (offset > (std::uint64_t{1} << 62) || base + offset > (std::uint64_t{1} << 62)) return static_cast<toff_t>(-1);
  file.at = base + offset;
  return file.at;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return FileOf(handle).data.size(); }

// The bytes are already in memory: libtiff reads strips from them in place.
int Map(thandle_t handle, void** base, toff_t* size) {
  MemoryFile& file = FileOf(handle);
  *base = const_cast<std::uint8_t*>(file.data.data());
  *size = file.data.size();
  return 1;
}
void Unmap(thandle_t, void*, toff_t) {}

int KeepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  MemoryFile& file = *static_cast<MemoryFile*>(user);
  if (file.error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    file.error = PrintableReason(text);
  }
  return 1;  // handled: nothing goes to stderr
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A few of libtiff's messages still go to its process-wide handlers, which
// print; they are silenced once, for every thread.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void Fail(const MemoryFile& file, const std::string& fallback) {
  throw CodecError("cannot decode TIFF: " + (file.error.empty() ? fallback : file.error));
}

// No single buffer beyond what a page of the allowed size needs (16-bit
// samples, four of them), whether libtiff or this reader allocates it.
std::uint64_t LargestBuffer(std::uint64_t maxPixels) {
  return std::min<std::uint64_t>(maxPixels * 8 + (std::uint64_t{16} << 20), std::uint64_t{1} << 40);
}

Tiff Open(MemoryFile& file, std::uint64_t maxPixels) {
  SilenceGlobalHandlers();
  const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw CodecError("cannot decode TIFF: out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  // A forged strip size fails here, not in malloc.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(LargestBuffer(maxPixels)));
  Tiff tiff(TIFFClientOpenExt("TIFF", "r", &file, Read, Write, Seek, Close, Size, Map, Unmap, options.get()));
  if (!tiff) Fail(file, "not a readable TIFF file");
  return tiff;
}

void ReadMetadata(TIFF* tiff, PhotoMetadata& metadata) {
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) == 1 && orientation >= 1 && orientation <= 8) {
    metadata.orientation = static_cast<Orientation>(orientation);
  }
  std::uint32_t size = 0;
  void* profile = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &profile) == 1 && profile != nullptr) {
    const auto* const bytes = static_cast<const std::uint8_t*>(profile);
    if (LooksLikeIccProfile(std::span(bytes, size))) metadata.iccProfile.assign(bytes, bytes + size);
  }
}

// libtiff's RGBA words hold red in the low byte (R, G, B, A in memory) with
// alpha premultiplied; surfaces hold 0xAARRGGBB.
void ToSurfaceOrder(Surface& surface) {
  Pixel* const pixels = surface.Data();
  const std::size_t count = static_cast<std::size_t>(surface.Width()) * surface.Height();
  bool alpha = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t abgr = pixels[i];
    pixels[i] = (abgr & 0xFF00FF00u) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
    alpha |= abgr < 0xFF000000u;
  }
  if (alpha) LayOverWhite(surface, AlphaForm::Premultiplied);
}

// libtiff (4.5) misplaces the rest of a right-hand tile cut by the page's
// edge when the samples are 16-bit grey (it steps over half the bytes it
// should); such pages are read tile by tile here, the same way: the high
// byte of each sample, inverted for white-is-zero.
bool GreyTilesCutAtTheEdge(TIFF* tiff, std::uint32_t width) {
  std::uint16_t bits = 8, photometric = PHOTOMETRIC_RGB, planar = PLANARCONFIG_CONTIG;
  std::uint32_t tileWidth = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  return TIFFIsTiled(tiff) != 0 && bits == 16 && grey && planar == PLANARCONFIG_CONTIG &&
         TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) == 1 && tileWidth != 0 && width % tileWidth != 0;
}

void ReadGreyTiles(TIFF* tiff, const MemoryFile& file, Surface& surface) {
  std::uint32_t tileWidth = 0, tileHeight = 0;
  std::uint16_t samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  const tmsize_t tileBytes = TIFFTileSize(tiff);
  if (tileHeight == 0 || samples == 0 ||
      static_cast<std::uint64_t>(tileBytes) < std::uint64_t{tileWidth} * tileHeight * samples * 2) {
    Fail(file, "damaged tile layout");
  }
  std::vector<std::uint16_t> tile(static_cast<std::size_t>(tileBytes) / 2);
  const auto width = static_cast<std::uint32_t>(surface.Width());
  const auto height = static_cast<std::uint32_t>(surface.Height());
  const std::uint32_t invert = photometric == PHOTOMETRIC_MINISWHITE ? 0xFF : 0;
  for (std::uint32_t top = 0; top < height; top += tileHeight) {
    for (std::uint32_t left = 0; left < width; left += tileWidth) {
      if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) Fail(file, "damaged image data");
      for (std::uint32_t y = top; y < std::min(height, top + tileHeight); ++y) {
        const std::uint16_t* in = tile.data() + std::size_t{y - top} * tileWidth * samples;
        Pixel* const out = surface.Row(static_cast<int>(y));
        for (std::uint32_t x = left; x < std::min(width, left + tileWidth); ++x, in += samples) {
          const std::uint32_t grey = (*in >> 8) ^ invert;
          out[x] = 0xFF000000u | grey * 0x010101u;
        }
      }
    }
  }
}

// Strips of 8- or 16-bit RGB or grey without alpha, as scanners and raw
// converters write them, go a strip at a time straight into the rows:
// libtiff's general reader takes twice as long over them, plus a pass to
// put its words in the surface's order. Samples are taken as libtiff takes
// them (the high byte of 16 bits).
struct PlainForm {
  int samples = 0;  // 3 for RGB, 1 for grey
  int bytes = 0;    // per sample
  std::uint32_t invert = 0;
};

std::optional<PlainForm> PlainStrips(TIFF* tiff) {
  std::uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, extra = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || TIFFIsTiled(tiff) != 0 ||
      planar != PLANARCONFIG_CONTIG || extra != 0 || (bits != 8 && bits != 16)) {
    return std::nullopt;
  }
  if (photometric == PHOTOMETRIC_RGB && samples == 3) return PlainForm{3, bits / 8, 0};
  if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) return PlainForm{1, bits / 8, 0};
  if (photometric == PHOTOMETRIC_MINISWHITE && samples == 1) return PlainForm{1, bits / 8, 0xFF};
  return std::nullopt;
}

template <typename Sample>
void ConvertRow(const Sample* in, const PlainForm& form, Pixel* out, int width) {
  constexpr int kShift = sizeof(Sample) == 2 ? 8 : 0;
  if (form.samples == 3) {
    for (int x = 0; x < width; ++x, in += 3) {
      out[x] = 0xFF000000u | Pixel{static_cast<std::uint8_t>(in[0] >> kShift)} << 16 |
               Pixel{static_cast<std::uint8_t>(in[1] >> kShift)} << 8 | static_cast<std::uint8_t>(in[2] >> kShift);
    }
  } else {
    for (int x = 0; x < width; ++x) {
      out[x] = 0xFF000000u | ((static_cast<std::uint8_t>(in[x] >> kShift) ^ form.invert) * 0x010101u);
    }
  }
}

void ReadPlainStrips(TIFF* tiff, const MemoryFile& file, const PlainForm& form, Surface& surface) {
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const auto height = static_cast<std::uint32_t>(surface.Height());
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
  const std::size_t rowBytes = static_cast<std::size_t>(surface.Width()) * form.samples * form.bytes;
  // Whole 16-bit samples, whatever the strip's size.
  std::vector<std::uint16_t> strip((rowBytes * rowsPerStrip + 1) / 2);
  for (std::uint32_t top = 0, index = 0; top < height; top += rowsPerStrip, ++index) {
    const std::uint32_t rows = std::min(rowsPerStrip, height - top);
    const tmsize_t read = TIFFReadEncodedStrip(tiff, index, strip.data(), static_cast<tmsize_t>(rowBytes * rows));
    if (read < 0 || static_cast<std::size_t>(read) < rowBytes * rows) Fail(file, "damaged image data");
    for (std::uint32_t r = 0; r < rows; ++r) {
      Pixel* const out = surface.Row(static_cast<int>(top + r));
      if (form.bytes == 2) {
        ConvertRow(strip.data() + rowBytes / 2 * r, form, out, surface.Width());
      } else {
        ConvertRow(reinterpret_cast<const std::uint8_t*>(strip.data()) + rowBytes * r, form, out, surface.Width());
      }
    }
  }
}

Surface ReadPixels(TIFF* tiff, const MemoryFile& file, std::uint32_t width, std::uint32_t height,
                   std::uint16_t orientation) {
  // Every pixel is written below, or the read fails and the surface is dropped.
  Surface surface = Surface::ForOverwrite(static_cast<int>(width), static_cast<int>(height));
  if (GreyTilesCutAtTheEdge(tiff, width)) {
    ReadGreyTiles(tiff, file, surface);
    return surface;
  }
  if (const std::optional<PlainForm> plain = PlainStrips(tiff)) {
    ReadPlainStrips(tiff, file, *plain, surface);
    return surface;
  }
  char reason[1024] = {};
  TIFFRGBAImage reader;
  if (TIFFRGBAImageBegin(&reader, tiff, 1, reason) == 0) Fail(file, PrintableReason(reason));
  // Asked for the file's own orientation, libtiff flips nothing: rows come
  // as stored and the tag is applied with the other formats'.
  reader.req_orientation = orientation;
  static_assert(sizeof(Pixel) == sizeof(std::uint32_t));
  const int read = TIFFRGBAImageGet(&reader, surface.Data(), width, height);
  TIFFRGBAImageEnd(&reader);
  if (read == 0) Fail(file, "damaged image data");
  ToSurfaceOrder(surface);
  return surface;
}

Surface ReadSampled(TIFF* tiff, const MemoryFile& file, const TiffSampleForm& form, std::uint32_t width,
                    std::uint32_t height) {
  // Every pixel is written below, or the read fails and the surface is dropped.
  Surface surface = Surface::ForOverwrite(static_cast<int>(width), static_cast<int>(height));
  if (!ReadSamples(tiff, form, surface)) Fail(file, "damaged image data");
  return surface;
}

}  // namespace

Surface DecodeTiff(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata) {
  if (data.empty()) throw CodecError("cannot decode TIFF: no data");
  MemoryFile file{data, 0, {}};
  const Tiff tiff = Open(file, maxPixels);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  CheckPixelLimit(width, height, maxPixels);
  // The tile readers here hold one tile: forged tile sizes (a tile may
  // legally be larger than its page) stop before that buffer is taken.
  if (TIFFIsTiled(tiff.get()) != 0) {
    const std::uint64_t tileBytes = TIFFTileSize64(tiff.get());  // 0 when it overflows
    if (tileBytes == 0 || tileBytes > LargestBuffer(maxPixels)) {
      throw CodecError("cannot decode TIFF: its tiles are larger than a page of the allowed size");
    }
  }
  const std::optional<TiffSampleForm> sampled = SampleFormOf(tiff.get());
  char reason[1024] = {};
  if (!sampled && TIFFRGBAImageOK(tiff.get(), reason) == 0) {
    throw CodecError("cannot decode TIFF: " + PrintableReason(reason));
  }

  ReadMetadata(tiff.get(), metadata);
  Surface surface = sampled
                        ? ReadSampled(tiff.get(), file, *sampled, width, height)
                        : ReadPixels(tiff.get(), file, width, height, static_cast<std::uint16_t>(metadata.orientation));
  if (TIFFLastDirectory(tiff.get()) == 0) metadata.note = "a TIFF of several pages: the first is used";
  return surface;
}

}  // namespace image
