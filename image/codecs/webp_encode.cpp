#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>

#include "image/codecs/webp_codec.h"

namespace image {
namespace {

std::string EncodingReason(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "picture wider or taller than 16383 pixels";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "file would be larger than 4 GiB";
    default: return "encoder failed (" + std::to_string(static_cast<int>(error)) + ")";
  }
}

// The encoder's output and its input picture, freed in any state.
struct Encoding {
  WebPPicture picture{};
  WebPMemoryWriter writer{};
  Encoding() { WebPMemoryWriterInit(&writer); }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
  ~Encoding() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
  }
};

struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The encoded picture in an extended container with the profile's chunk.
std::vector<std::uint8_t> WithIccProfile(const WebPMemoryWriter& encoded, std::span<const std::uint8_t> profile) {
  const WebPData picture{encoded.mem, encoded.size};
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&picture, 0));
  const WebPData icc{profile.data(), profile.size()};
  WebPData assembled{};
  if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
    throw CodecError("cannot encode WebP: cannot add the colour profile");
  }
  std::vector<std::uint8_t> bytes(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodeWebp(const Surface& surface, int quality, std::span<const std::uint8_t> iccProfile) {
  if (surface.Empty()) throw CodecError("cannot encode WebP: empty picture");
  if (quality < 1 || quality > 100) throw CodecError("cannot encode WebP: quality out of 1..100");
  WebPConfig config;
  if (WebPConfigInit(&config) == 0) throw CodecError("cannot encode WebP: library version mismatch");
  if (quality == 100) {
    // Every pixel kept; the effort of cwebp's default lossless setting.
    config.lossless = 1;
    config.quality = 75;
  } else {
    config.quality = static_cast<float>(quality);
  }
  // Surfaces are opaque: nothing hides under alpha, and the pixels are read
  // in place, never written.
  config.exact = 1;

  Encoding encoding;
  if (WebPPictureInit(&encoding.picture) == 0) throw CodecError("cannot encode WebP: library version mismatch");
  WebPPicture& picture = encoding.picture;
  picture.use_argb = 1;
  picture.width = surface.Width();
  picture.height = surface.Height();
  // libwebp's ARGB pixels are 0xAARRGGBB words, as the surface holds them.
  picture.argb = const_cast<std::uint32_t*>(surface.Data());
  picture.argb_stride = static_cast<int>(surface.Stride());
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &encoding.writer;
  if (WebPEncode(&config, &picture) == 0) throw CodecError("cannot encode WebP: " + EncodingReason(picture.error_code));
  // The pixels were never the picture's to free.
  picture.argb = nullptr;
  if (!iccProfile.empty()) return WithIccProfile(encoding.writer, iccProfile);
  return {encoding.writer.mem, encoding.writer.mem + encoding.writer.size};
}

}  // namespace image
