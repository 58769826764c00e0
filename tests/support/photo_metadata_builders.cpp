/*
 * Builds test files byte by byte: a small TIFF directory holding an orientation tag, spliced into
 * an encoded JPEG as an APP1 segment or into a PNG as an eXIf chunk, a per-pixel statement of what
 * each orientation value means, and CMYK or YCCK JPEGs encoded with libjpeg. Put16 and Put32 set
 * the byte order of every multi-byte field, so one builder serves both TIFF orders. The splicers
 * copy the given file around the new bytes without checking its structure.
 */
#include "tests/support/photo_metadata_builders.h"

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace image::testing {
namespace {

// Writes the low 16 bits of value, high byte first only when bigEndian; 42 gives 00 2A big-endian
// and 2A 00 little-endian.
void Put16(Bytes& out, unsigned value, bool bigEndian) {
  const auto high = static_cast<std::uint8_t>(value >> 8), low = static_cast<std::uint8_t>(value);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

// Writes the high 16-bit half first only for big-endian, so 8 becomes 00 00 00 08 or 08 00 00 00.
void Put32(Bytes& out, std::uint32_t value, bool bigEndian) {
  Put16(out, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
  Put16(out, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// Appends through memcpy: GCC 12 warns wrongly about vector::insert here.
void Append(Bytes& out, const std::uint8_t* bytes, std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + size);
  if (size > 0) std::memcpy(out.data() + at, bytes, size);
}

}  // namespace

// The result is 38 bytes: an 8-byte header, a 2-byte entry count, two 12-byte entries and a 4-byte
// next-directory offset.
Bytes ExifWithOrientation(int value, bool bigEndian) {
  Bytes tiff;
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  Put16(tiff, 42, bigEndian);
  Put32(tiff, 8, bigEndian);  // the first directory follows the header
  Put16(tiff, 2, bigEndian);  // two entries
  // ImageWidth, a LONG, as cameras write before the orientation.
  Put16(tiff, 0x0100, bigEndian);
  Put16(tiff, 4, bigEndian);
  Put32(tiff, 1, bigEndian);
  Put32(tiff, 640, bigEndian);
  // Orientation: one SHORT in the first half of the value field.
  Put16(tiff, 0x0112, bigEndian);
  // Type 3 is SHORT; one short fills the first two bytes of the four-byte value field, so a zero
  // pad follows it.
  Put16(tiff, 3, bigEndian);
  Put32(tiff, 1, bigEndian);
  Put16(tiff, static_cast<unsigned>(value), bigEndian);
  Put16(tiff, 0, bigEndian);
  Put32(tiff, 0, bigEndian);  // no next directory
  return tiff;
}

// The big-endian length counts its own two bytes, the six-byte Exif header and the TIFF data, so a
// 38-byte TIFF gives 46 (00 2E); jpeg must hold at least its two SOI bytes.
Bytes WithExifSegment(const Bytes& jpeg, const Bytes& tiff) {
  static constexpr std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  const std::size_t length = 2 + sizeof kExif + tiff.size();
  Bytes out;
  out.reserve(jpeg.size() + 2 + length);
  Append(out, jpeg.data(), 2);  // SOI
  out.push_back(0xFF);
  out.push_back(0xE1);
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
  Append(out, kExif, sizeof kExif);
  Append(out, tiff.data(), tiff.size());
  Append(out, jpeg.data() + 2, jpeg.size() - 2);
  return out;
}

// The chunk goes after 33 bytes, the 8-byte signature plus IHDR's length, type and CRC (12) and
// its 13 data bytes, so png must begin exactly that way.
Bytes WithExifChunk(const Bytes& png, const Bytes& tiff) {
  constexpr std::size_t kAfterHeader = 8 + 12 + 13;  // signature, IHDR
  Bytes chunk;
  Put32(chunk, static_cast<std::uint32_t>(tiff.size()), true);
  static constexpr std::uint8_t kType[] = {'e', 'X', 'I', 'f'};
  Append(chunk, kType, sizeof kType);
  Append(chunk, tiff.data(), tiff.size());
  // The CRC covers type and data only, hence the four length bytes already written are skipped.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  Put32(chunk, static_cast<std::uint32_t>(crc), true);
  Bytes out;
  out.reserve(png.size() + chunk.size());
  Append(out, png.data(), kAfterHeader);
  Append(out, chunk.data(), chunk.size());
  Append(out, png.data() + kAfterHeader, png.size() - kAfterHeader);
  return out;
}

// The tag's meaning, one pixel at a time: where the upright picture's pixel
// (x, y) is found in the stored one.
image::Surface OrientLiterally(const image::Surface& stored, int value) {
  // Values 5 to 8 swap the axes, so a stored 4 x 3 becomes a 3 x 4 upright; for 6, upright row 0
  // reads stored (0, 2), (0, 1), (0, 0).
  const int w = stored.Width(), h = stored.Height();
  const bool swapped = value >= 5;
  image::Surface upright(swapped ? h : w, swapped ? w : h);
  for (int y = 0; y < upright.Height(); ++y) {
    for (int x = 0; x < upright.Width(); ++x) {
      int sx = x, sy = y;
      switch (value) {
        case 2: sx = w - 1 - x; break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4: sy = h - 1 - y; break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;  // the top row was the left column, read upwards
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;  // the top row was the right column, read downwards
        default: break;
      }
      upright.SetPixel(x, y, stored.GetPixel(sx, sy).value_or(kWhite));
    }
  }
  return upright;
}

// How a camera stores the upright picture under each tag: turned the other way.
image::Surface StoredAs(const image::Surface& upright, int value) {
  // Tags 6 and 8 are opposite quarter turns and undo each other; every other tag from 1 to 8 is a
  // flip, half turn or transpose that is its own inverse.
  const int inverse = value == 6 ? 8 : value == 8 ? 6 : value;
  return OrientLiterally(upright, inverse);
}

Bytes CmykJpeg(const image::Surface& picture, InkForm form) {
  const auto width = static_cast<std::size_t>(picture.Width());
  std::vector<std::uint8_t> inks(width * static_cast<std::size_t>(picture.Height()) * 4);
  for (int y = 0; y < picture.Height(); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const image::Pixel p = picture.Row(y)[x];
      const int rgb[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                          static_cast<int>(p & 0xFF)};
      // Black is the shortfall of the brightest channel and each ink the channel's rounded
      // shortfall relative to it: (200, 100, 0) gives K 55 and C, M, Y = 0, 127, 255.
      const int brightest = std::max({rgb[0], rgb[1], rgb[2]});
      std::uint8_t* out = &inks[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<std::uint8_t>(brightest == 0 ? 0 : 255 - (rgb[c] * 255 + brightest / 2) / brightest);
      }
      out[3] = static_cast<std::uint8_t>(255 - brightest);
      if (form != InkForm::PlainCmyk) {
        for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(255 - out[c]);
      }
    }
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, form == InkForm::AdobeYcck ? JCS_YCCK : JCS_CMYK);
  // Set after jpeg_set_colorspace, which turns the APP14 marker on for CMYK and YCCK, so the plain
  // form is written without it.
  cinfo.write_Adobe_marker = form != InkForm::PlainCmyk ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, 95, TRUE);
  // One sample per pixel in all four components removes the subsampling the YCCK defaults would
  // use.
  for (int c = 0; c < 4; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &inks[cinfo.next_scanline * width * 4];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace image::testing
