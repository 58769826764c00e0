#include "cli/batch/banded_render.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "cli/batch/input_error.h"
#include "cli/batch/whole_render.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/core/crop.h"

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

// One output written a band of rows at a time, cut to a frame row by row
// with --crop.
class BandOutput {
 public:
  BandOutput(OutputKind kind, std::filesystem::path path, image::PictureSize picture,
             std::optional<image::PixelRect> cut, std::span<const std::uint8_t> profile, const Options& options,
             image::JpegScratch& scratch)
      : kind_(kind),
        path_(std::move(path)),
        pictureWidth_(picture.width),
        cut_(cut),
        cutRow_(cut ? static_cast<std::size_t>(cut->width) : 0),
        writer_(std::make_unique<image::JpegWriter>(
            cut ? cut->width : picture.width, cut ? cut->height : picture.height, options.quality, profile, scratch)) {}

  OutputKind Kind() const { return kind_; }

  // Rows [top, top + rows) of the picture, held in rows 0.. of `band`: given
  // in order, each once, every row of the picture the cut takes.
  void Write(const image::Surface& band, int top, int rows) {
    if (!cut_) {
      writer_->WriteRows(band.Row(0), band.Stride(), rows);
      return;
    }
    for (int y = std::max(0, cut_->top - top); y < rows; ++y) {
      const int row = top + y - cut_->top;
      if (row >= cut_->height) break;
      WhiteUpTo(row);  // the cut's rows above the picture
      WriteCutRow(band.Row(y));
    }
  }

  // The rest of the cut (white below the picture), encoded and written aside.
  EncodedOutput Finish(Workspace& workspace, std::size_t face) {
    if (cut_) WhiteUpTo(cut_->height);
    writer_->Finish(workspace.encoded);
    return WriteAside(path_, workspace.encoded, face);
  }

 private:
  void WriteCutRow(const image::Pixel* pictureRow) {
    image::CutRow(pictureRow, pictureWidth_, *cut_, cutRow_.data());
    writer_->WriteRows(cutRow_.data(), cut_->width, 1);
    ++cutRows_;
  }
  void WhiteUpTo(int row) {
    while (cutRows_ < row) WriteCutRow(nullptr);
  }

  OutputKind kind_;
  std::filesystem::path path_;
  int pictureWidth_;
  std::optional<image::PixelRect> cut_;
  std::vector<image::Pixel> cutRow_;
  int cutRows_ = 0;  // of the cut, written
  std::unique_ptr<image::JpegWriter> writer_;
};

// A writer for each output but the overlay, named for the (face + 1)-th axis.
std::vector<BandOutput> StartWriters(const InputJob& job, image::PictureSize picture, const AxisChoice& choice,
                                     std::size_t face, std::optional<image::PixelRect> cut,
                                     std::span<const std::uint8_t> profile) {
  std::vector<BandOutput> outputs;
  outputs.reserve(job.plan.outputs.size());
  for (const PlannedOutput& planned : job.plan.outputs) {
    if (planned.kind == OutputKind::Overlay) continue;
    image::JpegScratch& scratch = job.workspace.jpeg.at(outputs.size());
    outputs.emplace_back(planned.kind, OutputPathOf(planned, choice, face, job.options), picture, cut, profile,
                         job.options, scratch);
  }
  return outputs;
}

// The band surfaces of the pictures, as wide as the photo.
struct Bands {
  explicit Bands(int width, int rows)
      : modified(image::Surface::ForOverwrite(width, rows)), result(image::Surface::ForOverwrite(width, rows)) {}
  image::Surface modified, result;
};

// One band of every output: the modified picture's rows [top, top + rows)
// from the photo's rows held, then each result's from those.
void DrawBand(const image::BandedUpdate& update, const image::Surface& photoRows, int firstPhotoRow, int top, int rows,
              bool fill, Bands& bands, std::vector<BandOutput>& outputs) {
  update.Modified(photoRows, firstPhotoRow, top, rows, bands.modified);
  for (BandOutput& output : outputs) {
    const image::Surface* band = &bands.modified;
    if (output.Kind() != OutputKind::Modified) {
      update.Result(bands.modified, top, rows, SideOf(output.Kind()), fill, bands.result);
      band = &bands.result;
    }
    output.Write(*band, top, rows);
  }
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
  Bands bands(width, bandRows);
  for (int top = 0; top < height;) {
    if (stop) throw InputError("interrupted");
    const int next = update.PhotoRowOf(top);
    photo.ReadNext(reader, next < 0 ? photo.End() : next, height);
    for (int rows = 0; (rows = ReadyRows(update, photo, top, height, bandRows)) > 0; top += rows) {
      DrawBand(update, photo.Rows(), photo.First(), top, rows, options.fill, bands, outputs);
    }
  }
}

// The outputs about one axis, band by band from the whole photo: only the
// rows the cut takes, where the outputs are cut.
void DrawFromPhoto(const image::Surface& photo, const AxisChoice& choice, std::optional<image::PixelRect> cut,
                   const InputJob& job, std::vector<BandOutput>& outputs) {
  const image::UpdateSettings drawing = image::DrawingSettings(choice.axis);
  const std::optional<image::BandedUpdate> update =
      image::BandedUpdate::For({photo.Width(), photo.Height()}, drawing.angleDegrees, drawing.shift);
  if (!update) throw InputError("cannot draw: the photo is empty");
  const int first = cut ? std::clamp(cut->top, 0, photo.Height()) : 0;
  const int end = cut ? std::clamp(cut->top + cut->height, first, photo.Height()) : photo.Height();
  Bands bands(photo.Width(), std::min(kBandRows, std::max(1, end - first)));
  for (int top = first; top < end;) {
    if (job.stop) throw InputError("interrupted");
    const int rows = std::min(kBandRows, end - top);
    // The whole photo is held: whatever rows a band comes from.
    DrawBand(*update, photo, 0, top, rows, job.options.fill, bands, outputs);
    top += rows;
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
  if (options.report || options.sheet || !image::IsJpegExtension(options.ext)) return false;
  const auto pictures = std::count_if(plan.outputs.begin(), plan.outputs.end(),
                                      [](const PlannedOutput& o) { return o.kind != OutputKind::Overlay; });
  return static_cast<std::size_t>(pictures) <= std::tuple_size_v<decltype(Workspace::jpeg)>;
}

std::vector<EncodedOutput> RenderBands(const ChosenPhoto& photo, const InputJob& job, Record& record) {
  const image::Surface& surface = photo.decoded.surface;
  std::vector<EncodedOutput> out;
  for (std::size_t face = 0; face < photo.choices.size(); ++face) {
    const AxisChoice& choice = photo.choices[face];
    DescribeChoice(choice, record, face == 0 ? record : record.otherFaces.emplace_back());
    const std::optional<image::PixelRect> cut = CutOf(surface, choice, job.options);
    std::vector<BandOutput> outputs =
        StartWriters(job, {surface.Width(), surface.Height()}, choice, face, cut, photo.decoded.iccProfile);
    DrawFromPhoto(surface, choice, cut, job, outputs);
    for (BandOutput& output : outputs) {
      if (job.stop) throw InputError("interrupted");
      out.push_back(output.Finish(job.workspace, face));
    }
  }
  RenderOverlay(surface, photo.choices, job, out);
  return out;
}

std::optional<BandedPhoto> BandedPhoto::Open(std::span<const std::uint8_t> bytes, const Plan& plan,
                                             const Options& options) {
  const bool overlay = std::any_of(plan.outputs.begin(), plan.outputs.end(),
                                   [](const PlannedOutput& o) { return o.kind == OutputKind::Overlay; });
  if (!BandsCanServe(options, plan) || ChoiceNeedsPixels(options) || overlay) return std::nullopt;
  image::PhotoMetadata metadata;
  std::optional<Reader> reader = UprightReader<Reader>(bytes, options, metadata);
  if (!reader) return std::nullopt;
  const image::PictureSize size = SizeOf(*reader);
  AxisChoice choice = GivenAxis(size.width, options);
  const image::UpdateSettings drawing = image::DrawingSettings(choice.axis);
  std::optional<image::BandedUpdate> update = image::BandedUpdate::For(size, drawing.angleDegrees, drawing.shift);
  if (!update || !update->RowsInOrder()) return std::nullopt;
  return BandedPhoto(std::move(*reader), std::move(metadata), std::move(choice), std::move(*update));
}

std::vector<EncodedOutput> BandedPhoto::Render(const InputJob& job, Record& record) {
  const image::PictureSize size = SizeOf(reader_);
  std::vector<BandOutput> outputs = StartWriters(job, size, choice_, 0, std::nullopt, metadata_.iccProfile);
  std::visit([&](auto& reader) { DrawBands(*reader, update_, job.options, job.stop, outputs); }, reader_);
  // A JPEG's notes (stray bytes between its segments) are known once its rows are read.
  if (const auto* jpeg = std::get_if<std::unique_ptr<image::JpegReader>>(&reader_)) metadata_.note = (*jpeg)->Note();
  DescribeChoice(choice_, record, record);
  record.readNote = metadata_.note;
  if (!metadata_.note.empty()) record.note = metadata_.note;
  std::vector<EncodedOutput> written;
  for (BandOutput& output : outputs) {
    if (job.stop) throw InputError("interrupted");
    written.push_back(output.Finish(job.workspace, 0));
  }
  return written;
}

}  // namespace cli
