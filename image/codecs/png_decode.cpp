#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "image/codecs/icc_profile.h"
#include "image/codecs/over_white.h"
#include "image/codecs/png_codec.h"

namespace image {
namespace {

// Profiles are kilobytes, rarely a few megabytes.
constexpr png_alloc_size_t kLargestChunk = png_alloc_size_t{16} << 20;

// libpng reports failures by jumping back to the guarded call that made them;
// its structures are freed by the destructor in any state.
class PngReader {
 public:
  explicit PngReader(std::span<const std::uint8_t> data) : data_(data) {
    if (data.empty()) throw CodecError("cannot decode PNG: no data");
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ == nullptr) throw CodecError("cannot decode PNG: out of memory");
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw CodecError("cannot decode PNG: out of memory");
    }
    png_set_read_fn(png_, this, ReadData);
    // Damaged ancillary chunks (a profile, a tag) are dropped, not fatal.
    png_set_benign_errors(png_, 1);
    // Text, times and the like are skipped unread, and no other chunk may
    // claim more memory than a profile needs: a forged length costs nothing.
    static constexpr png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0tIME\0pHYs\0sPLT\0hIST\0bKGD\0sBIT\0oFFs\0pCAL\0sCAL";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kUnused, static_cast<int>(sizeof kUnused / 5));
    png_set_chunk_malloc_max(png_, kLargestChunk);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

  // `step` must only call libpng and touch plain data.
  template <typename Step>
  void Run(const Step& step) {
    if (!Guarded(step)) throw CodecError(std::string("cannot decode PNG: ") + message_);
  }
  template <typename Step>
  bool Guarded(const Step& step) {
    if (setjmp(png_jmpbuf(png_)) != 0) return false;
    step(png_, info_);
    return true;
  }

 private:
  static PngReader& Of(png_structp png) { return *static_cast<PngReader*>(png_get_error_ptr(png)); }

  static void ReadData(png_structp png, png_bytep out, std::size_t size) {
    PngReader& reader = *static_cast<PngReader*>(png_get_io_ptr(png));
    if (size > reader.data_.size() - reader.at_) png_error(png, "file cut short");
    std::memcpy(out, reader.data_.data() + reader.at_, size);
    reader.at_ += size;
  }
  [[noreturn]] static void OnError(png_structp png, png_const_charp message) {
    PngReader& reader = Of(png);
    std::strncpy(reader.message_, message, sizeof reader.message_ - 1);
    png_longjmp(png, 1);
  }
  // libpng only warns of a chunk over the limit set below, then reserves
  // what it claims all the same (2 GB for a forged eXIf): that warning
  // ends the read.
  static void OnWarning(png_structp png, png_const_charp message) {
    if (std::strstr(message, "chunk data is too large") != nullptr) png_error(png, "a chunk claims too many bytes");
  }

  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  char message_[128]{};
};

// The stored pixels as 0xAARRGGBB words in memory order: 8 bits a channel
// (16-bit samples rounded), palettes, grey and tRNS expanded, opaque files
// given full alpha.
void AskForPixelWords(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  }
  // A file gamma other than sRGB's is brought to it, unless a colour profile
  // is carried to the outputs: that one then says what the values mean.
  double gamma = 0;
  if (png_get_valid(png, info, PNG_INFO_iCCP) == 0 && png_get_valid(png, info, PNG_INFO_sRGB) == 0 &&
      png_get_gAMA(png, info, &gamma) != 0) {
    png_set_gamma(png, PNG_DEFAULT_sRGB, gamma);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

std::vector<std::uint8_t> IccProfileOf(png_structp png, png_infop info) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 size = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &size) == 0) return {};
  std::vector<std::uint8_t> bytes(profile, profile + size);
  if (!LooksLikeIccProfile(bytes)) return {};
  return bytes;
}

Orientation OrientationOf(png_structp png, png_infop info) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &size, &exif) == 0) return Orientation::Upright;
  return ReadExifOrientation(std::span(exif, size));
}

bool HasAlpha(png_structp png, png_infop info) {
  return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

}  // namespace

class PngRowReader::Reader : public PngReader {
 public:
  using PngReader::PngReader;
};

PngRowReader::PngRowReader(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata)
    : reader_(std::make_unique<Reader>(data)) {
  reader_->Run([](png_structp png, png_infop info) { png_read_info(png, info); });
  png_structp const png = reader_->Png();
  png_infop const info = reader_->Info();
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  CheckPixelLimit(width, height, maxPixels);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  metadata.iccProfile = IccProfileOf(png, info);
  metadata.orientation = OrientationOf(png, info);
  alpha_ = HasAlpha(png, info);
  banded_ = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  reader_->Run([](png_structp p, png_infop i) { AskForPixelWords(p, i); });
  if (png_get_rowbytes(png, info) != std::size_t{width} * sizeof(Pixel)) {
    throw CodecError("cannot decode PNG: unexpected row layout");
  }
}

PngRowReader::~PngRowReader() = default;

int PngRowReader::ReadRows(Surface& band) {
  const int rows = std::min(band.Height(), height_ - row_);
  Surface* const out = &band;
  if (banded_) {
    reader_->Run([out, rows](png_structp p, png_infop) {
      for (int y = 0; y < rows; ++y) png_read_row(p, reinterpret_cast<png_bytep>(out->Row(y)), nullptr);
    });
  } else {
    // Interlaced rows come in seven passes over the whole picture.
    if (row_ != 0 || rows != height_) throw CodecError("cannot decode PNG: an interlaced picture is read whole");
    std::vector<png_bytep> pointers(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) pointers[static_cast<std::size_t>(y)] = reinterpret_cast<png_bytep>(out->Row(y));
    png_bytepp const rowPointers = pointers.data();
    reader_->Run([rowPointers](png_structp p, png_infop) { png_read_image(p, rowPointers); });
  }
  row_ += rows;
  if (alpha_) LayOverWhite(band, AlphaForm::Straight);
  return rows;
}

void PngRowReader::Finish(PhotoMetadata& metadata) {
  // Read only when every row is: libpng reads the chunks after the pixels.
  if (row_ < height_) throw CodecError("cannot decode PNG: rows left unread");
  if (reader_->Guarded([](png_structp p, png_infop i) { png_read_end(p, i); })) {
    const Orientation late = OrientationOf(reader_->Png(), reader_->Info());
    if (late != Orientation::Upright) metadata.orientation = late;
  }
}

PngInfo ReadPngInfo(std::span<const std::uint8_t> data) {
  PngReader reader(data);
  reader.Run([](png_structp png, png_infop info) { png_read_info(png, info); });
  return {static_cast<int>(png_get_image_width(reader.Png(), reader.Info())),
          static_cast<int>(png_get_image_height(reader.Png(), reader.Info()))};
}

Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata) {
  PngRowReader reader(data, maxPixels, metadata);
  // Every row is written below, or the decode fails and the surface is dropped.
  Surface surface = Surface::ForOverwrite(reader.Width(), reader.Height());
  reader.ReadRows(surface);
  reader.Finish(metadata);
  return surface;
}

Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  PhotoMetadata ignored;
  return DecodePng(data, maxPixels, ignored);
}

bool PngTellsOrientationAfterPixels(std::span<const std::uint8_t> data) {
  // After the 8-byte signature, chunks: a 4-byte big-endian length, a
  // 4-byte name, the data and a 4-byte check.
  constexpr std::size_t kSignature = 8, kFrame = 12;
  bool pixelsSeen = false;
  for (std::size_t at = kSignature; at + kFrame <= data.size();) {
    const std::uint32_t length = (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                                 (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
    const std::string_view name(reinterpret_cast<const char*>(data.data() + at + 4), 4);
    if (name == "IDAT") pixelsSeen = true;
    if (pixelsSeen && name == "eXIf") return true;
    if (name == "IEND" || length > data.size() - at - kFrame) break;
    at += kFrame + length;
  }
  return false;
}

}  // namespace image
