#include "image/codecs/jpeg_decode.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>

#include <jpeglib.h>

#include "image/codecs/jpeg_errors.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <limits>
#include <string>

namespace image {
namespace {

using jpeg_errors::ErrorState;
using jpeg_errors::FailWithMessage;
using jpeg_errors::StaySilent;
using jpeg_errors::StateOf;

// Warnings (level -1) are how libjpeg reports corrupt or truncated data while
// carrying on with grey filler; a half-grey picture is worse than none.
void FailOnWarning(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0) {
    FailWithMessage(cinfo);
  }
}

// Owns one decompressor. Every libjpeg call goes through Run, so nothing with
// a destructor ever lies between the setjmp and the longjmp.
class Decompressor {
 public:
  Decompressor() {
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = FailWithMessage;
    errors_.manager.emit_message = FailOnWarning;
    errors_.manager.output_message = StaySilent;
    // Kept by jpeg_create_decompress, which clears everything else.
    cinfo_.client_data = &errors_;
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  // Safe in any state, also when creation itself failed: the zeroed struct
  // then has no memory manager and destroy does nothing.
  ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }

  jpeg_decompress_struct& Info() { return cinfo_; }

  // `step` must only call libjpeg and touch plain data.
  template <typename Step>
  void Run(const Step& step) {
    if (!Guarded(step)) {
      throw CodecError(std::string("cannot decode JPEG: ") + errors_.message);
    }
  }

 private:
  template <typename Step>
  bool Guarded(const Step& step) {
    if (setjmp(errors_.jump) != 0) {
      return false;
    }
    step(cinfo_);
    return true;
  }

  ErrorState errors_;
  jpeg_decompress_struct cinfo_{};
};

void OpenAndReadHeader(Decompressor& decompressor, std::span<const std::uint8_t> data) {
  if (data.empty()) {
    throw CodecError("cannot decode JPEG: no data");
  }
  if (data.size() > std::numeric_limits<unsigned long>::max()) {
    throw CodecError("cannot decode JPEG: data too large");
  }
  const auto* const bytes = data.data();
  const auto size = static_cast<unsigned long>(data.size());
  decompressor.Run([bytes, size](jpeg_decompress_struct& cinfo) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, size);
    jpeg_read_header(&cinfo, TRUE);
  });
}

}  // namespace

JpegInfo ReadJpegInfo(std::span<const std::uint8_t> data) {
  Decompressor decompressor;
  OpenAndReadHeader(decompressor, data);
  const jpeg_decompress_struct& cinfo = decompressor.Info();
  JpegInfo info;
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.progressive = cinfo.progressive_mode != FALSE;
  info.components = cinfo.num_components;
  return info;
}

Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  Decompressor decompressor;
  OpenAndReadHeader(decompressor, data);

  const jpeg_decompress_struct& header = decompressor.Info();
  CheckPixelLimit(header.image_width, header.image_height, maxPixels);

  // Surfaces hold 0xFFRRGGBB words; asking libjpeg for the byte order of such
  // a word in memory saves a conversion pass. Grey pictures are expanded too.
  constexpr J_COLOR_SPACE kPixelOrder =
      std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  decompressor.Run([](jpeg_decompress_struct& cinfo) {
    cinfo.out_color_space = kPixelOrder;
    jpeg_start_decompress(&cinfo);
  });

  const jpeg_decompress_struct& output = decompressor.Info();
  // Every row is written below, or the decode fails and the surface is dropped.
  Surface surface = Surface::ForOverwrite(static_cast<int>(output.output_width), static_cast<int>(output.output_height));
  Pixel* const first_row = surface.Row(0);
  const std::ptrdiff_t stride = surface.Stride();
  decompressor.Run([first_row, stride](jpeg_decompress_struct& cinfo) {
    // Up to a whole row of blocks per call: asked for a single row, the
    // decoder upsamples into a spare row and copies each row out of it.
    constexpr JDIMENSION kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION count = std::min(kBatch, cinfo.output_height - cinfo.output_scanline);
      for (JDIMENSION i = 0; i < count; ++i) {
        rows[i] = reinterpret_cast<JSAMPROW>(first_row + stride * (cinfo.output_scanline + i));
      }
      jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
  });
  return surface;
}

}  // namespace image
