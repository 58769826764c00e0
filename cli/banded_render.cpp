#include "cli/banded_render.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "cli/axis_choice.h"
#include "cli/input_error.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "image/core/banded_update.h"

namespace cli {
namespace {

// Rows in a band: a few rows of blocks, so that the bands and libjpeg's own
// row buffers stay in the cache while they are worked.
constexpr int kBandRows = 32;

// The rows of one band: of the photo, the modified picture and a result.
struct Bands {
  Bands(int width, int rows)
      : photo(image::Surface::ForOverwrite(width, rows)),
        modified(image::Surface::ForOverwrite(width, rows)),
        result(image::Surface::ForOverwrite(width, rows)) {}
  int Rows() const { return photo.Height(); }

  image::Surface photo, modified, result;
};

struct BandOutput {
  const PlannedOutput* planned;
  std::unique_ptr<image::JpegWriter> writer;
};

std::vector<BandOutput> StartWriters(const Plan& plan, int width, int height, std::span<const std::uint8_t> profile,
                                     const Options& options, Workspace& workspace) {
  std::vector<BandOutput> outputs;
  for (const PlannedOutput& planned : plan.outputs) {
    image::JpegScratch& scratch = workspace.jpeg.at(outputs.size());
    outputs.push_back(
        {&planned, std::make_unique<image::JpegWriter>(width, height, options.quality, profile, scratch)});
  }
  return outputs;
}

// Every band from the decoder (a JpegReader or a PngRowReader) through the
// update into each writer.
template <typename RowReader>
void DrawBands(RowReader& reader, const image::BandedUpdate& update, const Options& options,
               const std::atomic<bool>& stop, std::vector<BandOutput>& outputs) {
  const int width = reader.Width(), height = reader.Height();
  Bands bands(width, std::min(kBandRows, height));
  for (int top = 0, rows = 0; top < height; top += rows) {
    if (stop) throw InputError("interrupted");
    rows = std::min(kBandRows, height - top);
    if (rows < bands.Rows()) bands = Bands(width, rows);
    if (reader.ReadRows(bands.photo) != rows) throw InputError("cannot decode: fewer rows than the photo declares");
    update.Modified(bands.photo, bands.modified);
    for (BandOutput& output : outputs) {
      const image::Surface* band = &bands.modified;
      if (output.planned->kind != OutputKind::Modified) {
        const image::Side side = output.planned->kind == OutputKind::Left ? image::Side::Left : image::Side::Right;
        update.Result(bands.modified, top, side, options.fill, bands.result);
        band = &bands.result;
      }
      output.writer->WriteRows(band->Row(0), band->Stride(), rows);
    }
  }
}

}  // namespace

bool BandsCanServe(const Options& options, const Plan& plan) {
  if (ChoiceNeedsPixels(options) || options.report || options.sheet || !image::IsJpegExtension(options.ext)) {
    return false;
  }
  return plan.outputs.size() <= std::tuple_size_v<decltype(Workspace::jpeg)> &&
         std::none_of(plan.outputs.begin(), plan.outputs.end(),
                      [](const PlannedOutput& o) { return o.kind == OutputKind::Overlay; });
}

std::optional<std::vector<EncodedOutput>> RenderInBands(std::span<const std::uint8_t> bytes, const Plan& plan,
                                                        const Options& options, const std::atomic<bool>& stop,
                                                        Workspace& workspace, Record& record) {
  image::PhotoMetadata metadata;
  std::optional<image::JpegReader> jpeg;
  std::optional<image::PngRowReader> png;
  if (image::SniffFormat(bytes) == image::ImageFormat::Png) {
    png.emplace(bytes, options.MaxPixels(), metadata);
    if (!png->Banded()) return std::nullopt;
  } else {
    jpeg.emplace(bytes, options.MaxPixels(), &metadata);
  }
  if (metadata.orientation != image::Orientation::Upright) return std::nullopt;
  const int width = png ? png->Width() : jpeg->Width();
  const int height = png ? png->Height() : jpeg->Height();
  const AxisChoice choice = GivenAxis(width, options);
  const std::optional<image::BandedUpdate> update =
      image::BandedUpdate::For({width, height}, static_cast<float>(choice.turn.angle), choice.turn.shift);
  if (!update) return std::nullopt;

  std::vector<BandOutput> outputs = StartWriters(plan, width, height, metadata.iccProfile, options, workspace);
  if (png) {
    DrawBands(*png, *update, options, stop, outputs);
    // An orientation stored after the pixels is known only now: such a photo
    // is drawn whole after all.
    png->Finish(metadata);
    if (metadata.orientation != image::Orientation::Upright) return std::nullopt;
  } else {
    DrawBands(*jpeg, *update, options, stop, outputs);
  }
  record.angle = choice.turn.angle;
  record.shift = choice.turn.shift;
  std::vector<EncodedOutput> written;
  for (BandOutput& output : outputs) {
    if (stop) throw InputError("interrupted");
    output.writer->Finish(workspace.encoded);
    written.push_back(WriteAside(output.planned->path, workspace.encoded, 0));
  }
  return written;
}

bool BandsCanRead(std::span<const std::uint8_t> bytes) {
  const image::ImageFormat format = image::SniffFormat(bytes);
  return format == image::ImageFormat::Jpeg || format == image::ImageFormat::Png;
}

}  // namespace cli
