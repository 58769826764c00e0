#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "image/codecs/icc_profile.h"
#include "image/codecs/over_white.h"
#include "image/codecs/pixel_limit.h"
#include "image/codecs/webp_codec.h"

namespace image {
namespace {

// Surfaces hold 0xAARRGGBB words; this is their byte order in memory.
constexpr WEBP_CSP_MODE kPixelOrder = std::endian::native == std::endian::little ? MODE_BGRA : MODE_ARGB;

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The container's chunk structure, whole: a chunk that runs past the end or
// a broken header is told apart from a file that is cut short.
Demuxer Demux(const WebPData& webp) {
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  Demuxer demux(WebPDemuxPartial(&webp, &state));
  if (demux && state == WEBP_DEMUX_DONE) return demux;
  if (demux || state == WEBP_DEMUX_PARSING_HEADER) throw CodecError("cannot decode WebP: file cut short");
  throw CodecError("cannot decode WebP: damaged chunk structure");
}

std::span<const std::uint8_t> Chunk(WebPDemuxer* demux, const char (&fourcc)[5]) {
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk) == 0) return {};
  // The bytes stay in the caller's data; the iterator owns nothing else.
  const std::span<const std::uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return bytes;
}

void ReadMetadata(WebPDemuxer* demux, PhotoMetadata& metadata) {
  const std::span<const std::uint8_t> icc = Chunk(demux, "ICCP");
  if (LooksLikeIccProfile(icc)) metadata.iccProfile.assign(icc.begin(), icc.end());
  // The TIFF structure itself, though some writers put JPEG's "Exif\0\0" first.
  std::span<const std::uint8_t> exif = Chunk(demux, "EXIF");
  static constexpr std::uint8_t kExifName[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() >= sizeof kExifName && std::equal(kExifName, kExifName + sizeof kExifName, exif.begin())) {
    exif = exif.subspan(sizeof kExifName);
  }
  metadata.orientation = ReadExifOrientation(exif);
}

std::string StatusReason(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "file cut short";
    default: return "damaged image data";
  }
}

// A still picture straight into the surface's rows; whether it has alpha.
bool DecodeStill(std::span<const std::uint8_t> data, Surface& surface) {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) throw CodecError("cannot decode WebP: library version mismatch");
  config.output.colorspace = kPixelOrder;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(surface.Data());
  config.output.u.RGBA.stride = static_cast<int>(surface.Stride() * sizeof(Pixel));
  config.output.u.RGBA.size = static_cast<std::size_t>(surface.Stride()) * surface.Height() * sizeof(Pixel);
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) throw CodecError("cannot decode WebP: " + StatusReason(status));
  // A picture smaller than its canvas would leave rows unwritten.
  if (config.input.width != surface.Width() || config.input.height != surface.Height()) {
    throw CodecError("cannot decode WebP: picture and canvas differ in size");
  }
  return config.input.has_alpha != 0;
}

// The first frame of an animation as shown: drawn on the canvas, over its
// background.
void DecodeFirstFrame(const WebPData& webp, Surface& surface) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) throw CodecError("cannot decode WebP: library version mismatch");
  options.color_mode = kPixelOrder;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&webp, &options));
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!decoder || WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0) {
    throw CodecError("cannot decode WebP: damaged animation");
  }
  std::memcpy(surface.Data(), canvas, static_cast<std::size_t>(surface.Width()) * surface.Height() * sizeof(Pixel));
}

}  // namespace

Surface DecodeWebp(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata) {
  if (data.empty()) throw CodecError("cannot decode WebP: no data");
  const WebPData webp{data.data(), data.size()};
  const Demuxer demux = Demux(webp);
  const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  CheckPixelLimit(width, height, maxPixels);
  ReadMetadata(demux.get(), metadata);

  const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  const std::uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
  Surface surface = Surface::ForOverwrite(static_cast<int>(width), static_cast<int>(height));
  bool alpha = true;  // an animation's canvas may show through
  if ((flags & ANIMATION_FLAG) != 0) {
    DecodeFirstFrame(webp, surface);
    if (frames > 1) metadata.note = "animated WebP of " + std::to_string(frames) + " frames: the first is used";
  } else {
    alpha = DecodeStill(data, surface);
  }
  if (alpha) LayOverWhite(surface, AlphaForm::Straight);
  return surface;
}

}  // namespace image
