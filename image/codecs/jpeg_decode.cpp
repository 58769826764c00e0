#include "image/codecs/jpeg_decode.h"

#include "image/codecs/exif_orientation.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>

#include <jpeglib.h>
// The message codes, to tell warnings apart.
#include <jerror.h>

#include "image/codecs/icc_profile.h"
#include "image/codecs/jpeg_errors.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace image {
namespace {

using jpeg_errors::ErrorState;
using jpeg_errors::FailWithMessage;
using jpeg_errors::StateOf;
using jpeg_errors::StaySilent;

// Warnings (level -1) are how libjpeg reports damaged data while carrying
// on. Most mean picture data is missing or corrupt and libjpeg fills it with
// grey; a half-grey picture is worse than none, so they fail the photo. Two
// only say that bytes outside the picture data were skipped, and the
// picture is whole, as other decoders read it: stray bytes before a marker
// among the segments before the first scan (as a cut or overlong APP
// segment, a broken EXIF block or an editor's padding leave them), and an
// unknown JFIF revision. They become a note. Stray bytes met later follow
// scan data, which corrupt data leaves too: they stay errors.
bool LeavesPictureWhole(j_common_ptr cinfo) {
  const int code = cinfo->err->msg_code;
  return (code == JWRN_EXTRANEOUS_DATA && StateOf(cinfo).inHeader) || code == JWRN_JFIF_MAJOR;
}

void FailOnDamage(j_common_ptr cinfo, int msg_level) {
  if (msg_level >= 0) return;
  if (!LeavesPictureWhole(cinfo)) FailWithMessage(cinfo);
  ErrorState& state = StateOf(cinfo);
  if (state.notes++ == 0) (*cinfo->err->format_message)(cinfo, state.note);
}

void IgnoreMessage(j_common_ptr, int) {}

}  // namespace

// Owns one decompressor. Every libjpeg call goes through Run, so nothing with
// a destructor ever lies between the setjmp and the longjmp.
class JpegReader::Decompressor {
 public:
  Decompressor() {
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = FailWithMessage;
    errors_.manager.emit_message = FailOnDamage;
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

  // What was skipped while the picture stayed whole; empty when nothing was.
  std::string Note() const {
    if (errors_.notes == 0) return {};
    std::string note = "damaged data outside the picture skipped (" + PrintableReason(errors_.note) + ")";
    if (errors_.notes > 1) note += ", " + std::to_string(errors_.notes - 1) + " more like it";
    return note;
  }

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

namespace {

using Decompressor = JpegReader::Decompressor;

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kIccMarker = JPEG_APP0 + 2;

void OpenAndReadHeader(Decompressor& decompressor, std::span<const std::uint8_t> data, bool keepMetadata = false) {
  if (data.empty()) {
    throw CodecError("cannot decode JPEG: no data");
  }
  if (data.size() > std::numeric_limits<unsigned long>::max()) {
    throw CodecError("cannot decode JPEG: data too large");
  }
  const auto* const bytes = data.data();
  const auto size = static_cast<unsigned long>(data.size());
  decompressor.Run([bytes, size, keepMetadata](jpeg_decompress_struct& cinfo) {
    jpeg_create_decompress(&cinfo);
    if (keepMetadata) {
      jpeg_save_markers(&cinfo, kExifMarker, 0xFFFF);
      jpeg_save_markers(&cinfo, kIccMarker, 0xFFFF);
    }
    jpeg_mem_src(&cinfo, bytes, size);
    ErrorState& state = StateOf(reinterpret_cast<j_common_ptr>(&cinfo));
    state.inHeader = true;
    jpeg_read_header(&cinfo, TRUE);
    state.inHeader = false;
  });
}

bool HasPrefix(const jpeg_marker_struct& marker, std::span<const std::uint8_t> prefix) {
  return marker.data_length >= prefix.size() && std::equal(prefix.begin(), prefix.end(), marker.data);
}

// The first APP1 segment that starts with "Exif\0\0" holds a TIFF structure.
Orientation ReadOrientation(const jpeg_decompress_struct& cinfo) {
  static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == kExifMarker && HasPrefix(*m, kExif)) {
      return ReadExifOrientation(std::span(m->data + sizeof kExif, m->data_length - sizeof kExif));
    }
  }
  return Orientation::Upright;
}

// A profile too large for one segment is split over several APP2 segments;
// libjpeg puts them together, and leaves out (with a warning, which must not
// fail the photo here) a set with a number missing or twice. The whole must
// also look like a profile.
std::vector<std::uint8_t> ReadIccProfile(Decompressor& decompressor) {
  JOCTET* data = nullptr;
  unsigned int size = 0;
  decompressor.Run([&data, &size](jpeg_decompress_struct& cinfo) {
    const auto strict = cinfo.err->emit_message;
    cinfo.err->emit_message = IgnoreMessage;
    if (jpeg_read_icc_profile(&cinfo, &data, &size) == FALSE) size = 0;
    cinfo.err->emit_message = strict;
  });
  const std::unique_ptr<JOCTET, decltype(&std::free)> owned(data, &std::free);
  std::vector<std::uint8_t> profile(data, data + size);
  if (!LooksLikeIccProfile(profile)) return {};
  return profile;
}

// Ink amounts to light. Adobe's software writes the amounts inverted (0 is
// full ink) and marks its files with an APP14 segment; others write them
// plain.
Pixel FromCmyk(const std::uint8_t* cmyk, bool inverted) {
  const auto channel = [&](int i) {
    const unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i];
    const unsigned black = inverted ? cmyk[3] : 255u - cmyk[3];
    return (ink * black + 127) / 255;
  };
  return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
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

namespace {

// CMYK and YCCK pictures: libjpeg turns YCCK into CMYK, and the inks are
// turned into light here, a few rows at a time through a small buffer.
constexpr JDIMENSION kInkRows = 16;

// Surfaces hold 0xFFRRGGBB words; asking libjpeg for the byte order of such
// a word in memory saves a conversion pass. Grey pictures are expanded too.
constexpr J_COLOR_SPACE kPixelOrder = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

}  // namespace

JpegReader::JpegReader(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata* metadata)
    : decompressor_(std::make_unique<Decompressor>()) {
  OpenAndReadHeader(*decompressor_, data, metadata != nullptr);
  const jpeg_decompress_struct& header = decompressor_->Info();
  CheckPixelLimit(header.image_width, header.image_height, maxPixels);
  if (metadata != nullptr) {
    metadata->orientation = ReadOrientation(header);
    metadata->iccProfile = ReadIccProfile(*decompressor_);
  }
  ink_ = header.jpeg_color_space == JCS_CMYK || header.jpeg_color_space == JCS_YCCK;
  const bool ink = ink_;
  decompressor_->Run([ink](jpeg_decompress_struct& cinfo) {
    cinfo.out_color_space = ink ? JCS_CMYK : kPixelOrder;
    jpeg_start_decompress(&cinfo);
  });
  if (ink_) inkRows_.resize(std::size_t{decompressor_->Info().output_width} * 4 * kInkRows);
}

JpegReader::~JpegReader() = default;

int JpegReader::Width() const { return static_cast<int>(decompressor_->Info().output_width); }
int JpegReader::Height() const { return static_cast<int>(decompressor_->Info().output_height); }
std::string JpegReader::Note() const { return decompressor_->Note(); }

int JpegReader::ReadRows(Surface& band) {
  if (finished_) return 0;
  Pixel* const firstRow = band.Row(0);
  const std::ptrdiff_t stride = band.Stride();
  const auto wanted = static_cast<JDIMENSION>(band.Height());
  JDIMENSION done = 0;
  if (!ink_) {
    bool finished = false;
    decompressor_->Run([firstRow, stride, wanted, &done, &finished](jpeg_decompress_struct& cinfo) {
      // Up to a whole row of blocks per call: asked for a single row, the
      // decoder upsamples into a spare row and copies each row out of it.
      constexpr JDIMENSION kBatch = 16;
      JSAMPROW rows[kBatch];
      while (done < wanted && cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION count = std::min({kBatch, wanted - done, cinfo.output_height - cinfo.output_scanline});
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(firstRow + stride * (done + i));
        done += jpeg_read_scanlines(&cinfo, rows, count);
      }
      if (cinfo.output_scanline == cinfo.output_height) finished = jpeg_finish_decompress(&cinfo) != FALSE;
    });
    finished_ = finished;
    return static_cast<int>(done);
  }
  const bool inverted = decompressor_->Info().saw_Adobe_marker != FALSE;
  std::uint8_t* const scratch = inkRows_.data();
  bool finished = false;
  decompressor_->Run([firstRow, stride, wanted, scratch, inverted, &done, &finished](jpeg_decompress_struct& cinfo) {
    const std::size_t rowBytes = std::size_t{cinfo.output_width} * 4;
    JSAMPROW rows[kInkRows];
    for (JDIMENSION i = 0; i < kInkRows; ++i) rows[i] = scratch + rowBytes * i;
    while (done < wanted && cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION count = jpeg_read_scanlines(
          &cinfo, rows, std::min({kInkRows, wanted - done, cinfo.output_height - cinfo.output_scanline}));
      for (JDIMENSION i = 0; i < count; ++i) {
        Pixel* const out = firstRow + stride * (done + i);
        const std::uint8_t* in = rows[i];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, in += 4) out[x] = FromCmyk(in, inverted);
      }
      done += count;
    }
    if (cinfo.output_scanline == cinfo.output_height) finished = jpeg_finish_decompress(&cinfo) != FALSE;
  });
  finished_ = finished;
  return static_cast<int>(done);
}

namespace {

// The rest of the picture's rows, turned as `orientation` says. Turned, they
// are read a band at a time and placed into the upright picture: the stored
// picture is never held whole beside it. Every row is written, or the decode
// fails and the surface is dropped.
Surface ReadPicture(JpegReader& reader, Orientation orientation) {
  if (orientation == Orientation::Upright) {
    Surface surface = Surface::ForOverwrite(reader.Width(), reader.Height());
    reader.ReadRows(surface);
    return surface;
  }
  Surface upright = UprightSurfaceFor(reader.Width(), reader.Height(), orientation);
  constexpr int kBandRows = 64;
  Surface band = Surface::ForOverwrite(reader.Width(), std::min(kBandRows, reader.Height()));
  for (int row = 0; row < reader.Height();) {
    const int rows = reader.ReadRows(band);
    if (rows == 0) break;
    PlaceStoredRows(band, rows, row, reader.Height(), orientation, upright);
    row += rows;
  }
  return upright;
}

}  // namespace

Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  JpegReader reader(data, maxPixels, nullptr);
  return ReadPicture(reader, Orientation::Upright);
}

Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata) {
  JpegReader reader(data, maxPixels, &metadata);
  Surface picture = ReadPicture(reader, metadata.orientation);
  metadata.note = reader.Note();
  return picture;
}

}  // namespace image
