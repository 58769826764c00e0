#include "image/codecs/heif_decode.h"

#include <libheif/heif.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "image/codecs/heif_boxes.h"
#include "image/codecs/heif_transforms.h"
#include "image/codecs/icc_profile.h"
#include "image/codecs/nclx_profile.h"
#include "image/codecs/over_white.h"
#include "image/codecs/pixel_limit.h"
#include "image/codecs/ycbcr_to_rgb.h"

namespace image {
namespace {

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct NclxDeleter {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using Handle = std::unique_ptr<const heif_image_handle, HandleDeleter>;

void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) throw CodecError("cannot decode HEIF: " + PrintableReason(error.message));
}

// Once for the process, before any thread decodes: it registers the codecs.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

// An Exif block is a 4-byte offset to the TIFF structure, which follows
// (usually after "Exif\0\0").
Orientation ExifOrientation(const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return Orientation::Upright;
  std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle, id));
  if (block.size() < 4 || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) {
    return Orientation::Upright;
  }
  const std::size_t offset =
      std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 | std::size_t{block[2]} << 8 | block[3];
  if (offset > block.size() - 4) return Orientation::Upright;
  return ReadExifOrientation(std::span(block).subspan(4 + offset));
}

std::vector<std::uint8_t> IccProfile(const heif_image_handle* handle, bool& hdr) {
  hdr = false;
  if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle); size > 0) {
    std::vector<std::uint8_t> profile(size);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok &&
        LooksLikeIccProfile(profile)) {
      return profile;
    }
    return {};
  }
  heif_color_profile_nclx* raw = nullptr;
  const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
  // Code points it does not know are an error, with the description made all the same.
  const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(raw);
  if (error.code != heif_error_Ok || !nclx) return {};
  NclxColours colours{static_cast<int>(nclx->color_primaries), static_cast<int>(nclx->transfer_characteristics)};
  colours.red[0] = nclx->color_primary_red_x, colours.red[1] = nclx->color_primary_red_y;
  colours.green[0] = nclx->color_primary_green_x, colours.green[1] = nclx->color_primary_green_y;
  colours.blue[0] = nclx->color_primary_blue_x, colours.blue[1] = nclx->color_primary_blue_y;
  colours.white[0] = nclx->color_primary_white_x, colours.white[1] = nclx->color_primary_white_y;
  return IccProfileForNclx(colours, hdr);
}

// libheif's interleaved 8-bit RGB or RGBA rows into 0xAARRGGBB words.
Surface CopyPixels(const heif_image* image, bool alpha) {
  int stride = 0;
  const std::uint8_t* const plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image, heif_channel_interleaved);
  const int height = heif_image_get_height(image, heif_channel_interleaved);
  if (plane == nullptr || width <= 0 || height <= 0) throw CodecError("cannot decode HEIF: no picture decoded");
  Surface surface = Surface::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(stride) * y;
    Pixel* const out = surface.Row(y);
    if (alpha) {
      for (int x = 0; x < width; ++x, in += 4) {
        out[x] = Pixel{in[3]} << 24 | Pixel{in[0]} << 16 | Pixel{in[1]} << 8 | in[2];
      }
    } else {
      for (int x = 0; x < width; ++x, in += 3) out[x] = 0xFF000000u | in[0] << 16 | in[1] << 8 | in[2];
    }
  }
  return surface;
}

using Image = std::unique_ptr<const heif_image, ImageDeleter>;

// The picture as stored, its clap, irot and imir left for
// ApplyHeifTransforms:
// libheif would turn and crop the chroma planes before converting them to
// RGB, which moves colours along edges (by up to 50 levels on 4:2:0); the
// picture is converted first and turned after, as other decoders do.
Image Decode(const heif_image_handle* handle, heif_colorspace colourSpace, heif_chroma chroma) {
  const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  options->convert_hdr_to_8bit = 1;
  options->ignore_transformations = 1;
  heif_image* decoded = nullptr;
  Check(heif_decode_image(handle, &decoded, colourSpace, chroma, options.get()));
  return Image(decoded);
}

// The colour description libheif converts by: the image's, or sRGB's
// BT.601 in full range when it has none.
std::optional<YcbcrMatrix> MatrixOf(const heif_image* image) {
  heif_color_profile_nclx* raw = nullptr;
  const heif_error error = heif_image_get_nclx_color_profile(image, &raw);
  const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(raw);
  if (error.code != heif_error_Ok || !nclx) return MatrixFor(6, true);
  return MatrixFor(static_cast<int>(nclx->matrix_coefficients), nclx->full_range_flag != 0);
}

const std::uint8_t* Plane(const heif_image* image, heif_channel channel, int width, int height,
                          std::ptrdiff_t& stride) {
  if (heif_image_has_channel(image, channel) == 0 || heif_image_get_bits_per_pixel_range(image, channel) != 8 ||
      heif_image_get_width(image, channel) < width || heif_image_get_height(image, channel) < height) {
    return nullptr;
  }
  int bytes = 0;
  const std::uint8_t* const plane = heif_image_get_plane_readonly(image, channel, &bytes);
  stride = bytes;
  return plane;
}

// libheif's own conversion to RGB costs more than everything but the HEVC
// or AV1 decoding itself, and an interleaved copy of the picture: 8-bit
// pictures are converted here, straight from the planes they decode into.
// Nothing when the picture is of another kind (deeper samples, a matrix
// derived from the primaries, RGB planes).
std::optional<Surface> DecodeFromPlanes(const heif_image_handle* handle, CodedChroma coded, bool alpha) {
  static constexpr heif_chroma kChroma[] = {heif_chroma_undefined, heif_chroma_monochrome, heif_chroma_420,
                                            heif_chroma_422, heif_chroma_444};
  if (heif_image_handle_get_luma_bits_per_pixel(handle) != 8 || coded == CodedChroma::Unknown) return std::nullopt;
  // Asked for the planes as they are coded, libheif converts nothing.
  const Image image =
      Decode(handle, coded == CodedChroma::Monochrome ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
             kChroma[static_cast<int>(coded)]);
  const heif_colorspace space = heif_image_get_colorspace(image.get());
  const heif_chroma chroma = heif_image_get_chroma_format(image.get());
  const int width = heif_image_get_width(image.get(), heif_channel_Y);
  const int height = heif_image_get_height(image.get(), heif_channel_Y);
  if (width <= 0 || height <= 0) return std::nullopt;
  YcbcrPlanes planes;
  planes.chromaShiftX = chroma == heif_chroma_420 || chroma == heif_chroma_422 ? 1 : 0;
  planes.chromaShiftY = chroma == heif_chroma_420 ? 1 : 0;
  const int chromaWidth = (width + planes.chromaShiftX) >> planes.chromaShiftX;
  const int chromaHeight = (height + planes.chromaShiftY) >> planes.chromaShiftY;
  planes.y = Plane(image.get(), heif_channel_Y, width, height, planes.yStride);
  if (space == heif_colorspace_YCbCr && chroma != heif_chroma_monochrome) {
    planes.cb = Plane(image.get(), heif_channel_Cb, chromaWidth, chromaHeight, planes.cbStride);
    planes.cr = Plane(image.get(), heif_channel_Cr, chromaWidth, chromaHeight, planes.crStride);
    if (planes.cb == nullptr || planes.cr == nullptr) return std::nullopt;
  } else if (space != heif_colorspace_monochrome) {
    return std::nullopt;
  }
  if (alpha) {
    planes.alpha = Plane(image.get(), heif_channel_Alpha, width, height, planes.alphaStride);
    if (planes.alpha == nullptr) return std::nullopt;
  }
  const std::optional<YcbcrMatrix> matrix = MatrixOf(image.get());
  if (planes.y == nullptr || !matrix) return std::nullopt;
  Surface surface = Surface::ForOverwrite(width, height);
  YcbcrToSurface(planes, *matrix, surface);
  return surface;
}

Surface DecodeThroughLibheif(const heif_image_handle* handle, bool alpha) {
  const Image image =
      Decode(handle, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  return CopyPixels(image.get(), alpha);
}

std::string NoteFor(heif_context* context, const HeifLayout& layout, bool hdr) {
  std::string note;
  const auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
  if (layout.sequence) add("an image sequence: its still (primary) image is used");
  if (const int images = heif_context_get_number_of_top_level_images(context); images > 1) {
    add("the primary one of " + std::to_string(images) + " images is used");
  }
  if (hdr) add("high dynamic range (PQ or HLG) shown without tone mapping");
  return note;
}

// libheif (1.15) hands coded pictures and canvases to the decoder at the
// size they say; only those that fit the declared (stored) size are let
// through.
void CheckLayout(const HeifLayout& layout, int width, int height) {
  // A coded picture is the declared one, padded to whole coding blocks.
  const std::uint64_t declared =
      static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
  const std::uint64_t padded =
      declared + 128 * static_cast<std::uint64_t>(std::max(width, 0) + std::max(height, 0)) + 128 * 128;
  if (layout.metaTwice) throw CodecError("cannot decode HEIF: more than one meta box");
  if (layout.canvasUnreadable) throw CodecError("cannot decode HEIF: damaged or nested grid or overlay");
  if (layout.largestCodedPixels > padded || layout.canvasPixels > declared) {
    throw CodecError("cannot decode HEIF: its coded picture is larger than the image it declares");
  }
}

}  // namespace

Surface DecodeHeif(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata) {
  if (data.empty()) throw CodecError("cannot decode HEIF: no data");
  InitialiseOnce();
  const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context) throw CodecError("cannot decode HEIF: out of memory");
  Check(heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr));
  heif_image_handle* primary = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &primary));
  const Handle handle(primary);
  // The size as stored (before any turn or crop); for a grid, the whole.
  const int width = heif_image_handle_get_ispe_width(primary);
  const int height = heif_image_handle_get_ispe_height(primary);
  CheckPixelLimit(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)),
                  maxPixels);

  const HeifLayout layout = ReadHeifLayout(data);
  CheckLayout(layout, width, height);
  if (!layout.primaryTransformed) metadata.orientation = ExifOrientation(primary);
  bool hdr = false;
  metadata.iccProfile = IccProfile(primary, hdr);
  metadata.note = NoteFor(context.get(), layout, hdr);

  const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
  std::optional<Surface> stored = DecodeFromPlanes(primary, layout.codedChroma, alpha);
  if (!stored) stored = DecodeThroughLibheif(primary, alpha);
  CheckPixelLimit(static_cast<std::uint64_t>(stored->Width()), static_cast<std::uint64_t>(stored->Height()), maxPixels);
  if (alpha) {
    LayOverWhite(*stored, heif_image_handle_is_premultiplied_alpha(primary) != 0 ? AlphaForm::Premultiplied
                                                                                 : AlphaForm::Straight);
  }
  return ApplyHeifTransforms(std::move(*stored), layout.transforms);
}

}  // namespace image
