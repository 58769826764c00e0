#include "image/codecs/jpeg_encode.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
// After jpeglib.h, which they need.
#include <jerror.h>
#include <jpegint.h>

#include "image/codecs/jpeg_errors.h"
#include "image/codecs/jpeg_huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <exception>
#include <new>
#include <string>

// libjpeg's table builder for optimize_coding: exported by libjpeg-turbo and
// part of Debian's symbols list for it, though no public header declares it.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace image {
namespace {

using jpeg_errors::ErrorState;
using jpeg_errors::FailWithMessage;
using jpeg_errors::StaySilent;

// The bytes libjpeg writes (all but the coded data, which is recorded as
// symbols instead), in a vector that grows by doubling and is kept by its
// owner whatever happens; its size is its capacity here, `size` the bytes
// written.
struct Output {
  jpeg_destination_mgr manager{};
  std::vector<std::uint8_t>* data = nullptr;
  std::size_t size = 0;
};

constexpr std::size_t kFirstOutputBytes = 16 * 1024;

Output& OutputOf(j_compress_ptr cinfo) { return *reinterpret_cast<Output*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  if (out.data->size() < kFirstOutputBytes) out.data->resize(kFirstOutputBytes);
  out.manager.next_output_byte = out.data->data();
  out.manager.free_in_buffer = out.data->size();
}

boolean GrowDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  const std::size_t full = out.data->size();
  bool grown = true;
  try {
    out.data->resize(full * 2);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // The jump leaves the library, never a catch block.
  if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  out.manager.next_output_byte = out.data->data() + full;
  out.manager.free_in_buffer = out.data->size() - full;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Output& out = OutputOf(cinfo);
  out.size = out.data->size() - out.manager.free_in_buffer;
}

// Takes the place of libjpeg's Huffman coder once the compressor has started:
// each block's symbols are recorded, and coded at the end with the tables
// fitted to them. libjpeg reaches it through the `pub` member.
struct RecordingCoder {
  jpeg_entropy_encoder pub{};
  jpeg_huffman::SymbolRecord* record = nullptr;
  std::array<int, MAX_COMPS_IN_SCAN> lastDc{};
};

boolean RecordMcu(j_compress_ptr cinfo, JBLOCKROW* blocks) {
  RecordingCoder& coder = *reinterpret_cast<RecordingCoder*>(cinfo->entropy);
  bool recorded = true;
  try {
    for (int b = 0; b < cinfo->blocks_in_MCU; ++b) {
      const int c = cinfo->MCU_membership[b];
      const jpeg_component_info& component = *cinfo->cur_comp_info[c];
      const JCOEF* const block = blocks[b][0];
      coder.record->AddBlock(block, coder.lastDc[c], component.dc_tbl_no, component.ac_tbl_no);
      coder.lastDc[c] = block[0];
    }
  } catch (const std::exception&) {
    recorded = false;  // out of memory, or a coefficient no table can code
  }
  // The jump leaves the library, never a catch block.
  if (!recorded) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  return TRUE;
}

void NothingToFinish(j_compress_ptr) {}

// One pass only: the coder is swapped in after libjpeg has started it.
void NoFurtherPass(j_compress_ptr cinfo, boolean) { ERREXIT(cinfo, JERR_NOT_COMPILED); }

// Hands libjpeg the surface's words as they lie in memory.
constexpr J_COLOR_SPACE kPixelOrder = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

void CheckPicture(int width, int height, int quality, std::span<const std::uint8_t> iccProfile) {
  if (width <= 0 || height <= 0) throw CodecError("cannot encode JPEG: empty picture");
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    throw CodecError("cannot encode JPEG: picture wider or taller than " + std::to_string(JPEG_MAX_DIMENSION) +
                     " pixels");
  }
  if (quality < 1 || quality > 100) throw CodecError("cannot encode JPEG: quality out of 1..100");
  // 255 segments of at most 65519 profile bytes each.
  if (iccProfile.size() > std::size_t{255} * 65519) throw CodecError("cannot encode JPEG: ICC profile too large");
}

}  // namespace

// Owns one compressor; libjpeg is only called through Run, so nothing with a
// destructor lies between the setjmp and a longjmp.
class JpegWriter::Compressor {
 public:
  explicit Compressor(JpegScratch& scratch) : scratch_(scratch) {
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = FailWithMessage;
    errors_.manager.output_message = StaySilent;
    cinfo_.client_data = &errors_;
    output_.data = &scratch.headers;
    coder_.record = &scratch.symbols;
    coder_.pub.start_pass = NoFurtherPass;
    coder_.pub.encode_mcu = RecordMcu;
    coder_.pub.finish_pass = NothingToFinish;
    output_.manager.init_destination = InitDestination;
    output_.manager.empty_output_buffer = GrowDestination;
    output_.manager.term_destination = TermDestination;
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() { jpeg_destroy_compress(&cinfo_); }

  jpeg_destination_mgr* Destination() { return &output_.manager; }
  jpeg_entropy_encoder* Coder() { return &coder_.pub; }
  std::span<const std::uint8_t> Headers() const { return {output_.data->data(), output_.size}; }
  const jpeg_huffman::SymbolRecord& Symbols() const { return scratch_.symbols; }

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

  JpegScratch& scratch_;
  ErrorState errors_;
  Output output_;
  RecordingCoder coder_;
  jpeg_compress_struct cinfo_{};
};

// libjpeg writes the standard tables, which those fitted to the picture
// replace once every row is in; the compressor's coder is swapped for the
// recording one after it has started its one pass.
JpegWriter::JpegWriter(int width, int height, int quality, std::span<const std::uint8_t> iccProfile,
                       JpegScratch& scratch)
    : compressor_(std::make_unique<Compressor>(scratch)) {
  CheckPicture(width, height, quality, iccProfile);
  // Six blocks per 16 x 16 pixels (4:2:0); photos at usual qualities code
  // under half a symbol per pixel.
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  scratch.symbols.Clear(
      6 * ((static_cast<std::size_t>(width) + 15) / 16) * ((static_cast<std::size_t>(height) + 15) / 16),
      pixels / 2 + 64);
  jpeg_destination_mgr* const destination = compressor_->Destination();
  jpeg_entropy_encoder* const coder = compressor_->Coder();
  compressor_->Run([=](jpeg_compress_struct& cinfo) {
    jpeg_create_compress(&cinfo);
    cinfo.dest = destination;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelOrder;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (cinfo.restart_interval != 0 || cinfo.optimize_coding) ERREXIT(&cinfo, JERR_NOT_COMPILED);
    cinfo.entropy = coder;
  });
  if (!iccProfile.empty()) {
    const JOCTET* const profile = iccProfile.data();
    const auto profileSize = static_cast<unsigned int>(iccProfile.size());
    compressor_->Run(
        [profile, profileSize](jpeg_compress_struct& cinfo) { jpeg_write_icc_profile(&cinfo, profile, profileSize); });
  }
}

JpegWriter::~JpegWriter() = default;

void JpegWriter::WriteRows(const Pixel* firstRow, std::ptrdiff_t stride, int count) {
  compressor_->Run([firstRow, stride, count](jpeg_compress_struct& cinfo) {
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    for (int done = 0; done < count;) {
      const int batch = std::min(kBatch, count - done);
      // libjpeg only reads through the row pointers.
      for (int i = 0; i < batch; ++i) {
        rows[i] = reinterpret_cast<JSAMPROW>(const_cast<Pixel*>(firstRow + stride * (done + i)));
      }
      JDIMENSION written = 0;
      while (written < static_cast<JDIMENSION>(batch)) {
        written += jpeg_write_scanlines(&cinfo, rows + written, static_cast<JDIMENSION>(batch) - written);
      }
      done += batch;
    }
  });
}

void JpegWriter::Finish(std::vector<std::uint8_t>& out) {
  compressor_->Run([](jpeg_compress_struct& cinfo) { jpeg_finish_compress(&cinfo); });
  Compressor& compressor = *compressor_;
  const auto fitTable = [&compressor](jpeg_huffman::SymbolCounts& counts) {
    jpeg_huffman::Table table;
    compressor.Run([&counts, &table](jpeg_compress_struct& cinfo) {
      JHUFF_TBL fitted{};
      jpeg_gen_optimal_table(&cinfo, &fitted, counts.data());
      std::copy(std::begin(fitted.bits), std::end(fitted.bits), table.counts.begin());
      std::copy(std::begin(fitted.huffval), std::end(fitted.huffval), table.symbols.begin());
    });
    return table;
  };
  compressor.Symbols().WriteFile(compressor.Headers(), fitTable, out);
}

void EncodeJpeg(const Surface& surface, int quality, std::span<const std::uint8_t> iccProfile, JpegScratch& scratch,
                std::vector<std::uint8_t>& out) {
  JpegWriter writer(surface.Width(), surface.Height(), quality, iccProfile, scratch);
  writer.WriteRows(surface.Row(0), surface.Stride(), surface.Height());
  writer.Finish(out);
}

std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality, std::span<const std::uint8_t> iccProfile) {
  JpegScratch scratch;
  std::vector<std::uint8_t> out;
  EncodeJpeg(surface, quality, iccProfile, scratch, out);
  return out;
}

}  // namespace image
