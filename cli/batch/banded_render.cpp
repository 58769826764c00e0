#include "cli/batch/banded_render.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "cli/batch/input_error.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/jpeg_encode.h"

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
          update.Result(modified, top, rows, SideOf(output.planned->kind), options.fill, result);
          band = &result;
        }
        output.writer->WriteRows(band->Row(0), band->Stride(), rows);
      }
    }
  }
}

// The reader of a JPEG or PNG whose rows come as they are stored, upright;
// none for any other.
template <typename Reader>
std::optional<Reader> UprightReader(std::span<const std::uint8_t> bytes, const Options& options,
                                    image::PhotoMetadata& metadata) {
  using image::ImageFormat;
  const ImageFormat format = image::SniffFormat(bytes);
  if (format == ImageFormat::Png) {
    if (image::PngTellsOrientationAfterPixels(bytes)) return std::nullopt;
    auto png = std::make_unique<image::PngRowReader>(bytes, options.MaxPixels(), metadata);
    if (!png->Banded() || metadata.orientation != image::Orientation::Upright) return std::nullopt;
    return Reader(std::move(png));
  }
  if (format != ImageFormat::Jpeg) return std::nullopt;
  auto jpeg = std::make_unique<image::JpegReader>(bytes, options.MaxPixels(), &metadata);
  if (metadata.orientation != image::Orientation::Upright) return std::nullopt;
  return Reader(std::move(jpeg));
}

// The photo's size, whichever reader reads it.
template <typename Reader>
image::PictureSize SizeOf(const Reader& reader) {
  return std::visit([](const auto& r) { return image::PictureSize{r->Width(), r->Height()}; }, reader);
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

std::optional<BandedPhoto> BandedPhoto::Open(std::span<const std::uint8_t> bytes, const Plan& plan,
                                             const Options& options) {
  if (!BandsCanServe(options, plan)) return std::nullopt;
  image::PhotoMetadata metadata;
  std::optional<Reader> reader = UprightReader<Reader>(bytes, options, metadata);
  if (!reader) return std::nullopt;
  const image::PictureSize size = SizeOf(*reader);
  AxisChoice choice = GivenAxis(size.width, options);
  const image::UpdateSettings drawing = image::DrawingSettings(choice.axis);
  std::optional<image::BandedUpdate> update = image::BandedUpdate::For(size, drawing.angleDegrees, drawing.shift);
  if (!update) return std::nullopt;
  return BandedPhoto(std::move(*reader), std::move(metadata), std::move(choice), std::move(*update));
}

std::vector<EncodedOutput> BandedPhoto::Render(const InputJob& job, Record& record) {
  const image::PictureSize size = SizeOf(reader_);
  std::vector<BandOutput> outputs =
      StartWriters(job.plan, size.width, size.height, metadata_.iccProfile, job.options, job.workspace);
  std::visit([&](auto& reader) { DrawBands(*reader, update_, job.options, job.stop, outputs); }, reader_);
  // A JPEG's notes (stray bytes between its segments) are known once its rows are read.
  if (const auto* jpeg = std::get_if<std::unique_ptr<image::JpegReader>>(&reader_)) metadata_.note = (*jpeg)->Note();
  DescribeChoice(choice_, record, record);
  record.readNote = metadata_.note;
  if (!metadata_.note.empty()) record.note = metadata_.note;
  std::vector<EncodedOutput> written;
  for (BandOutput& output : outputs) {
    if (job.stop) throw InputError("interrupted");
    output.writer->Finish(job.workspace.encoded);
    written.push_back(WriteAside(output.planned->path, job.workspace.encoded, 0));
  }
  return written;
}

}  // namespace cli
