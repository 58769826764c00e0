#include "cli/banded_render.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>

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

// Photo rows a picture band may need from the band read before it: a photo
// of odd height is squeezed or stretched by one row over its height.
constexpr int kCarriedRows = 4;

// The photo's rows read and still needed: the band read last, behind the few
// rows of the band before that the next picture rows still come from. Where
// nothing is carried (rows kept as they are) the band is used as it was read.
class PhotoRows {
 public:
  PhotoRows(int width, int bandRows)
      : band_(image::Surface::ForOverwrite(width, bandRows)),
        joined_(image::Surface::ForOverwrite(width, bandRows + kCarriedRows)) {}

  const image::Surface& Rows() const { return *rows_; }
  int First() const { return first_; }
  int End() const { return end_; }

  // Reads the next band of the photo's `height` rows, keeping those from
  // `keepFrom` on.
  template <typename RowReader>
  void ReadNext(RowReader& reader, int keepFrom, int height) {
    keepFrom = std::clamp(keepFrom, first_, end_);
    const int carried = end_ - keepFrom;
    if (carried > kCarriedRows) throw std::logic_error("bands: more photo rows carried than planned");
    // Rows move up or across before the band is read over.
    for (int y = 0; y < carried; ++y) CopyRow(*rows_, keepFrom - first_ + y, joined_, y);
    const int rows = std::min(band_.Height(), height - end_);
    if (rows < band_.Height()) band_ = image::Surface::ForOverwrite(band_.Width(), rows);
    if (reader.ReadRows(band_) != rows) throw InputError("cannot decode: fewer rows than the photo declares");
    if (carried == 0) {
      rows_ = &band_;
    } else {
      for (int y = 0; y < rows; ++y) CopyRow(band_, y, joined_, carried + y);
      rows_ = &joined_;
    }
    first_ = keepFrom;
    end_ += rows;
  }

 private:
  static void CopyRow(const image::Surface& from, int fromRow, image::Surface& to, int toRow) {
    std::copy_n(from.Row(fromRow), from.Width(), to.Row(toRow));
  }

  image::Surface band_, joined_;
  const image::Surface* rows_ = &band_;
  int first_ = 0, end_ = 0;  // photo rows [first_, end_) are held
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

// The picture rows from `top` on whose photo rows are all read, at most a
// band of them.
int ReadyRows(const image::BandedUpdate& update, const PhotoRows& photo, int top, int height, int bandRows) {
  int rows = 0;
  while (rows < bandRows && top + rows < height &&
         (photo.End() == height || update.PhotoRowOf(top + rows) < photo.End())) {
    ++rows;
  }
  return rows;
}

// Every band from the decoder (a JpegReader or a PngRowReader) through the
// update into each writer.
template <typename RowReader>
void DrawBands(RowReader& reader, const image::BandedUpdate& update, const Options& options,
               const std::atomic<bool>& stop, std::vector<BandOutput>& outputs) {
  const int width = reader.Width(), height = reader.Height();
  const int bandRows = std::min(kBandRows, height);
  PhotoRows photo(width, bandRows);
  image::Surface modified = image::Surface::ForOverwrite(width, bandRows);
  image::Surface result = image::Surface::ForOverwrite(width, bandRows);
  for (int top = 0; top < height;) {
    if (stop) throw InputError("interrupted");
    const int next = update.PhotoRowOf(top);
    photo.ReadNext(reader, next < 0 ? photo.End() : next, height);
    for (int rows = 0; (rows = ReadyRows(update, photo, top, height, bandRows)) > 0; top += rows) {
      update.Modified(photo.Rows(), photo.First(), top, rows, modified);
      for (BandOutput& output : outputs) {
        const image::Surface* band = &modified;
        if (output.planned->kind != OutputKind::Modified) {
          const image::Side side = output.planned->kind == OutputKind::Left ? image::Side::Left : image::Side::Right;
          update.Result(modified, top, rows, side, options.fill, result);
          band = &result;
        }
        output.writer->WriteRows(band->Row(0), band->Stride(), rows);
      }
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

namespace {

// The outputs of the photo the reader reads, or none when it must be drawn
// whole after all.
template <typename RowReader>
std::optional<std::vector<EncodedOutput>> RenderFrom(RowReader& reader, image::PhotoMetadata& metadata,
                                                     const Plan& plan, const Options& options,
                                                     const std::atomic<bool>& stop, Workspace& workspace,
                                                     Record& record) {
  if (metadata.orientation != image::Orientation::Upright) return std::nullopt;
  const int width = reader.Width(), height = reader.Height();
  const AxisChoice choice = GivenAxis(width, options);
  const std::optional<image::BandedUpdate> update =
      image::BandedUpdate::For({width, height}, static_cast<float>(choice.turn.angle), choice.turn.shift);
  if (!update) return std::nullopt;

  std::vector<BandOutput> outputs = StartWriters(plan, width, height, metadata.iccProfile, options, workspace);
  DrawBands(reader, *update, options, stop, outputs);
  if constexpr (std::is_same_v<RowReader, image::PngRowReader>) {
    // A PNG may store its orientation after the pixels, known only now: such
    // a photo is drawn whole after all.
    reader.Finish(metadata);
    if (metadata.orientation != image::Orientation::Upright) return std::nullopt;
  }
  if constexpr (std::is_same_v<RowReader, image::JpegReader>) metadata.note = reader.Note();
  record.angle = choice.turn.angle;
  record.shift = choice.turn.shift;
  record.readNote = metadata.note;
  if (!metadata.note.empty()) record.note = metadata.note;
  std::vector<EncodedOutput> written;
  for (BandOutput& output : outputs) {
    if (stop) throw InputError("interrupted");
    output.writer->Finish(workspace.encoded);
    written.push_back(WriteAside(output.planned->path, workspace.encoded, 0));
  }
  return written;
}

}  // namespace

std::optional<std::vector<EncodedOutput>> RenderInBands(std::span<const std::uint8_t> bytes, const Plan& plan,
                                                        const Options& options, const std::atomic<bool>& stop,
                                                        Workspace& workspace, Record& record) {
  image::PhotoMetadata metadata;
  if (image::SniffFormat(bytes) == image::ImageFormat::Png) {
    image::PngRowReader png(bytes, options.MaxPixels(), metadata);
    if (!png.Banded()) return std::nullopt;
    return RenderFrom(png, metadata, plan, options, stop, workspace, record);
  }
  image::JpegReader jpeg(bytes, options.MaxPixels(), &metadata);
  return RenderFrom(jpeg, metadata, plan, options, stop, workspace, record);
}

bool BandsCanRead(std::span<const std::uint8_t> bytes) {
  const image::ImageFormat format = image::SniffFormat(bytes);
  return format == image::ImageFormat::Jpeg || format == image::ImageFormat::Png;
}

}  // namespace cli
