#include "image/codecs/jpeg_encode.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "image/codecs/jpeg_errors.h"

#include <bit>
#include <csetjmp>
#include <string>

namespace image {
namespace {

using jpeg_errors::ErrorState;
using jpeg_errors::FailWithMessage;
using jpeg_errors::StaySilent;

// The compressed bytes, in a malloc'd block that grows by doubling. libjpeg's
// own memory destination loses its block when an error jumps out mid-way; this
// one is freed by its owner whatever happens.
struct Output {
  jpeg_destination_mgr manager{};
  unsigned char* data = nullptr;
  std::size_t capacity = 0;
  std::size_t size = 0;
};

Output& OutputOf(j_compress_ptr cinfo) { return *reinterpret_cast<Output*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  out.manager.next_output_byte = out.data;
  out.manager.free_in_buffer = out.capacity;
}

boolean GrowDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  const std::size_t grown = out.capacity * 2;
  auto* const data = static_cast<unsigned char*>(std::realloc(out.data, grown));
  if (data == nullptr) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  out.data = data;
  out.manager.next_output_byte = out.data + out.capacity;
  out.manager.free_in_buffer = grown - out.capacity;
  out.capacity = grown;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  out.size = out.capacity - out.manager.free_in_buffer;
}

// Owns one compressor and its output block; libjpeg is only called through
// Run, so nothing with a destructor lies between the setjmp and a longjmp.
class Compressor {
 public:
  Compressor() {
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = FailWithMessage;
    errors_.manager.output_message = StaySilent;
    cinfo_.client_data = &errors_;
    output_.manager.init_destination = InitDestination;
    output_.manager.empty_output_buffer = GrowDestination;
    output_.manager.term_destination = TermDestination;
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    jpeg_destroy_compress(&cinfo_);
    std::free(output_.data);
  }

  void Reserve(std::size_t bytes) {
    output_.data = static_cast<unsigned char*>(std::malloc(bytes));
    if (output_.data == nullptr) throw CodecError("cannot encode JPEG: out of memory");
    output_.capacity = bytes;
  }
  jpeg_destination_mgr* Destination() { return &output_.manager; }
  std::vector<std::uint8_t> Bytes() const { return {output_.data, output_.data + output_.size}; }

  template <typename Step>
  void Run(const Step& step) {
    if (!Guarded(step)) throw CodecError(std::string("cannot encode JPEG: ") + errors_.message);
  }

 private:
  template <typename Step>
  bool Guarded(const Step& step) {
    if (setjmp(errors_.jump) != 0) return false;
    step(cinfo_);
    return true;
  }

  ErrorState errors_;
  Output output_;
  jpeg_compress_struct cinfo_{};
};

// Hands libjpeg the surface's words as they lie in memory.
constexpr J_COLOR_SPACE kPixelOrder = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality, std::span<const std::uint8_t> iccProfile) {
  if (surface.Empty()) throw CodecError("cannot encode JPEG: empty picture");
  if (surface.Width() > JPEG_MAX_DIMENSION || surface.Height() > JPEG_MAX_DIMENSION) {
    throw CodecError("cannot encode JPEG: picture wider or taller than " + std::to_string(JPEG_MAX_DIMENSION) +
                     " pixels");
  }
  if (quality < 1 || quality > 100) throw CodecError("cannot encode JPEG: quality out of 1..100");
  // 255 segments of at most 65519 profile bytes each.
  if (iccProfile.size() > std::size_t{255} * 65519) throw CodecError("cannot encode JPEG: ICC profile too large");

  Compressor compressor;
  compressor.Reserve(64 * 1024);
  jpeg_destination_mgr* const destination = compressor.Destination();
  const auto width = static_cast<JDIMENSION>(surface.Width());
  const auto height = static_cast<JDIMENSION>(surface.Height());
  compressor.Run([=](jpeg_compress_struct& cinfo) {
    jpeg_create_compress(&cinfo);
    cinfo.dest = destination;
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelOrder;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
  });
  if (!iccProfile.empty()) {
    const JOCTET* const profile = iccProfile.data();
    const auto profileSize = static_cast<unsigned int>(iccProfile.size());
    compressor.Run(
        [profile, profileSize](jpeg_compress_struct& cinfo) { jpeg_write_icc_profile(&cinfo, profile, profileSize); });
  }
  const Pixel* const firstRow = surface.Row(0);
  const std::ptrdiff_t stride = surface.Stride();
  compressor.Run([firstRow, stride](jpeg_compress_struct& cinfo) {
    while (cinfo.next_scanline < cinfo.image_height) {
      // libjpeg only reads through the row pointer.
      auto* row = reinterpret_cast<JSAMPROW>(const_cast<Pixel*>(firstRow + stride * cinfo.next_scanline));
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
  });
  return compressor.Bytes();
}

}  // namespace image
