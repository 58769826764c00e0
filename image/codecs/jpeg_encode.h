#pragma once
// JPEG encoding with libjpeg-turbo: JFIF, YCbCr with 4:2:0 chroma, Huffman
// tables fitted to the picture (libjpeg's optimize_coding, byte for byte,
// without its whole-picture coefficient buffer: see jpeg_huffman.h). A
// picture can be given a band of rows at a time, so that it never has to be
// held whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/jpeg_huffman.h"
#include "image/core/surface.h"

namespace image {

// The memory a writer works in, kept by a caller that writes many pictures so
// that it is reused from one to the next.
struct JpegScratch {
  jpeg_huffman::SymbolRecord symbols;
  std::vector<std::uint8_t> headers;
};

// quality 1 (smallest) to 100 (best); the ICC colour profile, when one is
// given, goes into APP2 segments. Throws CodecError.
std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality,
                                     std::span<const std::uint8_t> iccProfile = {});
// The same into `out`, whose memory is reused, as is the scratch's.
void EncodeJpeg(const Surface& surface, int quality, std::span<const std::uint8_t> iccProfile, JpegScratch& scratch,
                std::vector<std::uint8_t>& out);

// One picture written a band of rows at a time, top to bottom. Throws
// CodecError from any step; the writer is then of no further use.
class JpegWriter {
 public:
  // The scratch is the writer's until it is destroyed.
  JpegWriter(int width, int height, int quality, std::span<const std::uint8_t> iccProfile, JpegScratch& scratch);
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
  ~JpegWriter();

  // The next `count` rows of the picture, `stride` pixels apart.
  void WriteRows(const Pixel* firstRow, std::ptrdiff_t stride, int count);
  // After the last row: the whole file, in `out`.
  void Finish(std::vector<std::uint8_t>& out);

 private:
  class Compressor;
  std::unique_ptr<Compressor> compressor_;
};

}  // namespace image
