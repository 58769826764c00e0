/*
 * Builds image files in memory for tests, from a Surface whose pixels are read as 0xFFRRGGBB plus
 * an optional row-major alpha array with one byte per pixel. HEIF and AVIF come from libheif.
 * Grids, overlays and files with extra properties are put together by hand from ISO base media
 * boxes, each wrapping coded tiles lifted out of single-image libheif files. WebP comes from
 * libwebp, with mux chunks or animation; PNG comes from libpng writing into a vector. TIFF is
 * written by libtiff to a temporary file that is read back and removed. Failures are thrown as
 * std::runtime_error.
 */
#include "tests/support/format_builders.h"

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/support/files.h"
#include "tests/support/photo_metadata_builders.h"

// x265 3.5, which libheif encodes HEIC with here, keeps a few kilobytes from
// every x265_encoder_open after the encoder is closed. The program itself
// never encodes HEIF (nothing else loads libx265): only these test files do,
// so the sanitizer builds leave that library's leaks out of the tests'
// reports. Named by its module, since x265 keeps no frame pointers and the
// fast unwinder often stops inside it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace image::testing {
namespace {

// Channels of a stored 0xFFRRGGBB pixel. The shift binds before the mask, so 0xFF123456 gives red
// 0x12, green 0x34 and blue 0x56.
int Red(Pixel p) { return static_cast<int>(p >> 16 & 0xFF); }
int Green(Pixel p) { return static_cast<int>(p >> 8 & 0xFF); }
int Blue(Pixel p) { return static_cast<int>(p & 0xFF); }

// ---- HEIF -------------------------------------------------------------------

void Check(const heif_error& error, const char* what) {
  // Turns any libheif error into std::runtime_error, prefixed with the step's name, so a builder
  // either returns a whole file or throws.
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + error.message);
}

// libheif's write callback. It appends each chunk to the Bytes passed as the user pointer, in the
// order libheif hands them over, and always reports success.
heif_error Append(heif_context*, const void* data, std::size_t size, void* out) {
  auto* const bytes = static_cast<Bytes*>(out);
  const auto* const begin = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// 8-bit samples as they are, 10-bit ones as c * 1023 / 255 rounded (little
// endian, as libheif keeps them).
heif_image* RgbImage(const Surface& picture, const Bytes& alpha, int bitDepth) {
  heif_image* image = nullptr;
  const bool withAlpha = !alpha.empty();
  const bool deep = bitDepth > 8;
  // Interleaved RGB, or RGBA when an alpha array is given. Samples deeper than 8 bits go in 16-bit
  // little-endian containers.
  const heif_chroma chroma = deep
                                 ? (withAlpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                 : (withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  Check(heif_image_create(picture.Width(), picture.Height(), heif_colorspace_RGB, chroma, &image), "heif_image_create");
  Check(heif_image_add_plane(image, heif_channel_interleaved, picture.Width(), picture.Height(), bitDepth),
        "add_plane");
  int stride = 0;
  // Rows may be padded, so each row starts at plane + stride * y rather than at a multiple of the
  // width.
  std::uint8_t* const plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const auto put = [deep](std::uint8_t*& out, unsigned value) {
    if (!deep) {
      *out++ = static_cast<std::uint8_t>(value);
      return;
    }
    // Scales 0..255 to 0..1023, rounding to nearest. For example, 128 gives (130944 + 127) / 255 =
    // 514 and 255 gives 1023. The low byte is written first.
    const unsigned wide = (value * 1023 + 127) / 255;
    *out++ = static_cast<std::uint8_t>(wide & 0xFF);
    *out++ = static_cast<std::uint8_t>(wide >> 8);
  };
  for (int y = 0; y < picture.Height(); ++y) {
    std::uint8_t* out = plane + static_cast<std::ptrdiff_t>(stride) * y;
    for (int x = 0; x < picture.Width(); ++x) {
      const Pixel p = picture.Row(y)[x];
      put(out, Red(p));
      put(out, Green(p));
      put(out, Blue(p));
      // Alpha is indexed row-major, so a non-empty alpha needs Width * Height entries.
      if (withAlpha) put(out, alpha[static_cast<std::size_t>(y) * picture.Width() + x]);
    }
  }
  return image;
}

Bytes EncodeHeif(const Surface& stored, const HeifOptions& options) {
  heif_context* const context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  // options.avif picks the AV1 encoder; otherwise HEVC is used.
  Check(heif_context_get_encoder_for_format(context, options.avif ? heif_compression_AV1 : heif_compression_HEVC,
                                            &encoder),
        "encoder");
  heif_color_profile_nclx* const nclx = heif_nclx_color_profile_alloc();
  // Quality 100 means lossless: 4:4:4 chroma and RGB_GBR matrix coefficients, so RGB is coded
  // without a YCbCr conversion and decodes back to the same samples.
  if (options.quality == 100) {
    heif_encoder_set_lossless(encoder, 1);
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
    nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
  } else {
    heif_encoder_set_lossy_quality(encoder, options.quality);
    // A lossy file keeps the encoder's own chroma unless options.chroma names one.
    if (options.chroma != nullptr)
      Check(heif_encoder_set_parameter_string(encoder, "chroma", options.chroma), "chroma");
  }
  // Faster settings: the tests need a picture, not the smallest file.
  if (options.avif) {
    heif_encoder_set_parameter_integer(encoder, "speed", 8);
  } else {
    heif_encoder_set_parameter_string(encoder, "preset", "fast");
  }
  // `stored` is encoded as given. HeifFile has already turned it by the orientation.
  heif_image* const image = RgbImage(stored, options.alpha, options.bitDepth);
  // An ICC profile takes precedence. nclx values are set on the image only when
  // options.nclxPrimaries is non-zero.
  if (!options.icc.empty()) {
    Check(heif_image_set_raw_color_profile(image, "prof", options.icc.data(), options.icc.size()), "profile");
  } else if (options.nclxPrimaries != 0) {
    heif_nclx_color_profile_set_color_primaries(nclx, static_cast<std::uint16_t>(options.nclxPrimaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, static_cast<std::uint16_t>(options.nclxTransfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, static_cast<std::uint16_t>(options.nclxMatrix));
    nclx->full_range_flag = options.nclxFullRange ? 1 : 0;
    Check(heif_image_set_nclx_color_profile(image, nclx), "nclx");
  }
  heif_encoding_options* const encoding = heif_encoding_options_alloc();
  // The EXIF-style orientation value travels with the encoding, so the file carries the transform
  // that turns the stored picture upright.
  encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
  // The nclx profile is passed even when it was not set on the image, so the lossless RGB_GBR
  // coefficients reach the file.
  encoding->output_nclx_profile = nclx;
  // By default libheif leaves the colour box out, as an older macOS wanted.
  encoding->macOS_compatibility_workaround_no_nclx_profile = options.nclxPrimaries != 0 ? 0 : 1;
  heif_image_handle* handle = nullptr;
  Check(heif_context_encode_image(context, image, encoder, encoding, &handle), "encode");
  // Exif hangs on the encoded image's handle, so it can only be added after encoding.
  if (!options.exif.empty()) {
    Check(heif_context_add_exif_metadata(context, handle, options.exif.data(), static_cast<int>(options.exif.size())),
          "exif");
  }
  Bytes bytes;
  // Writer API version 1, with Append collecting the file into `bytes`.
  heif_writer writer{1, Append};
  Check(heif_context_write(context, &writer, &bytes), "write");
  // Objects are released only after the file is written, the handle before the context that owns
  // it.
  heif_image_handle_release(handle);
  heif_encoding_options_free(encoding);
  heif_nclx_color_profile_free(nclx);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return bytes;
}

// Boxes of the ISO base media file format, enough to take a coded tile out of
// libheif's file and to put a grid file together.
std::uint32_t Big(const Bytes& b, std::size_t at, int size) {
  // Reads `size` bytes big-endian from `at`; 00 00 01 2C gives 300. Vector::at throws
  // std::out_of_range past the end, so a truncated file throws instead of being read beyond.
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | b.at(at + static_cast<std::size_t>(i));
  return value;
}

// Appends the low `size` bytes of `value`, most significant first. 0x0102 with size 2 gives 01 02,
// and higher bits are dropped.
void PutBig(Bytes& out, std::uint32_t value, int size) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

// Box header: a 32-bit size that counts the 8-byte header itself, then the first four characters
// of `type`.
Bytes Box(const char* type, const Bytes& content) {
  Bytes box(8 + content.size());
  const auto size = static_cast<std::uint32_t>(box.size());
  for (int i = 0; i < 4; ++i) {
    box[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    box[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(type[i]);
  }
  std::copy(content.begin(), content.end(), box.begin() + 8);
  return box;
}

// A full box puts the version in the top byte and 24-bit flags below it, ahead of the content.
Bytes FullBox(const char* type, int version, std::uint32_t flags, const Bytes& content) {
  Bytes body;
  PutBig(body, static_cast<std::uint32_t>(version) << 24 | flags, 4);
  body.insert(body.end(), content.begin(), content.end());
  return Box(type, body);
}

// The content of the first box of `type` in [begin, end), as a range.
std::pair<std::size_t, std::size_t> FindBox(const Bytes& b, std::size_t begin, std::size_t end, const char* type) {
  // Walks sibling boxes in [begin, end) by their size fields and returns the content range after
  // the first match's 8-byte header.
  for (std::size_t at = begin; at + 8 <= end;) {
    const std::size_t size = Big(b, at, 4);
    // A size below 8 (0 and 1, to-end and 64-bit sizes, included) or one running past `end` ends
    // the walk. Later boxes are then never matched, and the call throws.
    if (size < 8 || at + size > end) break;
    if (std::memcmp(b.data() + at + 4, type, 4) == 0) return {at + 8, at + size};
    at += size;
  }
  throw std::runtime_error(std::string("no box ") + type);
}

constexpr char kAv1C[] = "av1C";

// One coded picture lifted out of a libheif file, kept in the form an ipco and an mdat take it.
struct CodedTile {
  Bytes hvcC;  // the whole property box (av1C for AV1)
  Bytes data;  // the coded picture
};

// libheif's single-image file: its hvcC property and its item's extents.
CodedTile TakeTile(const Bytes& file) {
  // meta is a full box, so its children start 4 bytes into its content, after version and flags.
  const auto meta = FindBox(file, 0, file.size(), "meta");
  const auto iprp = FindBox(file, meta.first + 4, meta.second, "iprp");
  const auto ipco = FindBox(file, iprp.first, iprp.second, "ipco");
  // The file counts as AV1 when the bytes "av1C" appear anywhere in the ipco content.
  const bool av1 = std::search(file.begin() + static_cast<std::ptrdiff_t>(ipco.first),
                               file.begin() + static_cast<std::ptrdiff_t>(ipco.second), kAv1C,
                               kAv1C + 4) != file.begin() + static_cast<std::ptrdiff_t>(ipco.second);
  const auto hvcC = FindBox(file, ipco.first, ipco.second, av1 ? "av1C" : "hvcC");
  CodedTile tile;
  // Starts 8 bytes before the content so the box header is kept and the box can be pasted into
  // another ipco.
  tile.hvcC.assign(file.begin() + static_cast<std::ptrdiff_t>(hvcC.first - 8),
                   file.begin() + static_cast<std::ptrdiff_t>(hvcC.second));
  const auto iloc = FindBox(file, meta.first + 4, meta.second, "iloc");
  std::size_t at = iloc.first;
  // iloc starts with a version byte and three flag bytes, followed by two bytes of 4-bit field
  // sizes.
  const int version = file.at(at);
  at += 4;
  // The nibbles give the offset and length sizes, the base offset size, and an index size that
  // exists only from version 1 (reserved in version 0).
  const int offsetSize = file.at(at) >> 4, lengthSize = file.at(at) & 15;
  const int baseSize = file.at(at + 1) >> 4, indexSize = version >= 1 ? file.at(at + 1) & 15 : 0;
  at += 2;
  at += version == 2 ? 4 : 2;  // item count: the first item is the image
  at += version == 2 ? 4 : 2;  // its ID
  if (version >= 1) at += 2;   // construction method: 0, the file
  at += 2;                     // data reference index
  // A base offset, when present, is added to every extent offset below.
  const std::uint32_t base = baseSize != 0 ? Big(file, at, baseSize) : 0;
  at += static_cast<std::size_t>(baseSize);
  const std::uint32_t extents = Big(file, at, 2);
  at += 2;
  // The first item's extents are joined in order, so a picture stored in several pieces comes back
  // as one coded stream. Offsets are taken as file positions.
  for (std::uint32_t e = 0; e < extents; ++e) {
    at += static_cast<std::size_t>(indexSize);
    const std::uint32_t offset = Big(file, at, offsetSize);
    const std::uint32_t length = Big(file, at + static_cast<std::size_t>(offsetSize), lengthSize);
    at += static_cast<std::size_t>(offsetSize + lengthSize);
    tile.data.insert(tile.data.end(), file.begin() + base + offset, file.begin() + base + offset + length);
  }
  return tile;
}

// Cuts a tile x tile square with its top-left at (left, top). On a 100-wide picture with tile 64
// at left 64, columns 100 to 127 repeat column 99.
Surface TileOf(const Surface& stored, int left, int top, int tile) {
  Surface out(tile, tile);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      // Past the picture's edge, its last row and column repeat.
      out.Row(y)[x] = stored.Row(std::min(top + y, stored.Height() - 1))[std::min(left + x, stored.Width() - 1)];
    }
  }
  return out;
}

// infe version 2: a 16-bit item ID, a zero protection index, the four-character type and an empty
// null-terminated name. Flag 1 marks the item hidden.
Bytes Infe(std::uint16_t id, const char* type, bool hidden) {
  Bytes content;
  PutBig(content, id, 2);
  PutBig(content, 0, 2);
  content.insert(content.end(), type, type + 4);
  content.push_back(0);
  return FullBox("infe", 2, hidden ? 1 : 0, content);
}

// ispe holds the width and the height as 32-bit values.
Bytes Ispe(int width, int height) {
  Bytes content;
  PutBig(content, static_cast<std::uint32_t>(width), 4);
  PutBig(content, static_cast<std::uint32_t>(height), 4);
  return FullBox("ispe", 0, 0, content);
}

// An item's single extent. The offset is relative to the mdat content until the caller adds where
// that content starts.
struct Extent {
  std::uint16_t id;
  std::uint32_t offset, length;
};

Bytes Meta(std::uint16_t primary, const Bytes& iinf, const Bytes& iref, const Bytes& iprp,
           const std::vector<Extent>& extents) {
  // hdlr content: zero pre_defined, handler 'pict', then 12 reserved bytes and the empty name's
  // terminator, which make up the 13 zeros.
  Bytes hdlr;
  PutBig(hdlr, 0, 4);
  hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
  hdlr.insert(hdlr.end(), 13, 0);  // reserved, and an empty name
  Bytes pitm;
  PutBig(pitm, primary, 2);
  Bytes iloc{0x44, 0x00};  // 32-bit offsets and lengths, no base offset
  PutBig(iloc, static_cast<std::uint32_t>(extents.size()), 2);
  // Each item gets a zero data reference index, one extent, and a 32-bit offset and length.
  for (const Extent& e : extents) {
    PutBig(iloc, e.id, 2);
    PutBig(iloc, 0, 2);
    PutBig(iloc, 1, 2);
    PutBig(iloc, e.offset, 4);
    PutBig(iloc, e.length, 4);
  }
  Bytes content = FullBox("hdlr", 0, 0, hdlr);
  // The children go in the order hdlr, pitm, iloc, iinf, iref, iprp. An empty iref or iprp adds no
  // bytes.
  for (const Bytes& box : {FullBox("pitm", 0, 0, pitm), FullBox("iloc", 0, 0, iloc), iinf, iref, iprp}) {
    content.insert(content.end(), box.begin(), box.end());
  }
  return FullBox("meta", 0, 0, content);
}

}  // namespace

// The picture is stored turned by the orientation, and EncodeHeif records that same orientation so
// a viewer turns it back.
Bytes HeifFile(const Surface& picture, const HeifOptions& options) {
  return EncodeHeif(StoredAs(picture, options.orientation), options);
}

namespace {

Bytes Concatenated(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Item information: the tiles (hidden), the grid, the Exif block (hidden).
Bytes GridIinf(int tiles, std::uint16_t gridId, const char* gridType, std::uint16_t exifId, bool withExif) {
  Bytes entries;
  // The entry count covers the tiles, the grid, and the Exif item when present; 4 tiles with Exif
  // give 6. IDs are 1..n for tiles, n+1 for the grid and n+2 for Exif.
  PutBig(entries, static_cast<std::uint32_t>(tiles + 1 + (withExif ? 1 : 0)), 2);
  for (int i = 1; i <= tiles; ++i) entries = Concatenated({entries, Infe(static_cast<std::uint16_t>(i), "hvc1", true)});
  entries = Concatenated({entries, Infe(gridId, gridType, false), withExif ? Infe(exifId, "Exif", true) : Bytes{}});
  return FullBox("iinf", 0, 0, entries);
}

// The grid derives from its tiles; the Exif block describes the grid.
Bytes GridIref(int tiles, std::uint16_t gridId, std::uint16_t exifId, bool withExif) {
  // dimg goes from the grid to tiles 1..n in row-major order, the order in which the grid's cells
  // are filled.
  Bytes dimg;
  PutBig(dimg, gridId, 2);
  PutBig(dimg, static_cast<std::uint32_t>(tiles), 2);
  for (int i = 1; i <= tiles; ++i) PutBig(dimg, static_cast<std::uint32_t>(i), 2);
  Bytes cdsc;
  // cdsc goes from the Exif item to the grid, its one reference.
  PutBig(cdsc, exifId, 2);
  PutBig(cdsc, 1, 2);
  PutBig(cdsc, gridId, 2);
  return FullBox("iref", 0, 0, Concatenated({Box("dimg", dimg), withExif ? Box("cdsc", cdsc) : Bytes{}}));
}

// Properties: each tile's hvcC, the tiles' size, the grid's size, irot; and
// which item has which.
Bytes GridIprp(const std::vector<CodedTile>& tiles, int tile, const Surface& stored, int rotation,
               std::uint16_t gridId) {
  // Property indices are 1-based: tile i's hvcC is i, the tile ispe is count+1, the grid ispe is
  // count+2 and irot is count+3.
  const int count = static_cast<int>(tiles.size());
  Bytes ipco;
  for (const CodedTile& t : tiles) ipco = Concatenated({ipco, t.hvcC});
  ipco = Concatenated({ipco, Ispe(tile, tile), Ispe(stored.Width(), stored.Height()),
                       rotation != 0 ? Box("irot", {static_cast<std::uint8_t>(rotation & 3)}) : Bytes{}});
  Bytes ipma;
  // One ipma entry per tile plus one for the grid.
  PutBig(ipma, static_cast<std::uint32_t>(count + 1), 4);
  for (int i = 1; i <= count; ++i) {
    PutBig(ipma, static_cast<std::uint32_t>(i), 2);
    ipma.push_back(2);
    // A tile's coded-data property is marked essential (0x80); the shared tile size is not.
    ipma.push_back(static_cast<std::uint8_t>(0x80 | i));
    ipma.push_back(static_cast<std::uint8_t>(count + 1));
  }
  PutBig(ipma, gridId, 2);
  // The grid gets its size and, when turned, an essential irot. ipma version 0 with flags 0 holds
  // 7-bit indices, so count + 3 has to stay within 127.
  ipma.push_back(rotation != 0 ? 2 : 1);
  ipma.push_back(static_cast<std::uint8_t>(count + 2));
  if (rotation != 0) ipma.push_back(static_cast<std::uint8_t>(0x80 | (count + 3)));
  return Box("iprp", Concatenated({Box("ipco", ipco), FullBox("ipma", 0, 0, ipma)}));
}

// The tiles of `picture`, put together by a grid or, when `overlayCanvas` has
// a size, by an overlay of that canvas with each tile where the grid puts it.
Bytes HeifDerived(const Surface& picture, int tile, int rotation, const Bytes& exif, int quality,
                  std::optional<std::pair<int, int>> overlayCanvas) {
  // irot turns anticlockwise for viewing, so the stored picture is the
  // upright one turned clockwise as often.
  static constexpr int kViewingTurn[] = {1, 8, 3, 6};  // the EXIF values of 0 to 3 anticlockwise quarters
  // Maps the quarter turns to an EXIF orientation value, so `stored` is the layout the file holds
  // before irot turns it for viewing.
  const Surface stored = StoredAs(picture, kViewingTurn[rotation & 3]);
  // Ceiling division: a 100x70 picture with tile 64 gives 2 columns and 2 rows, so count 4, grid
  // ID 5 and Exif ID 6.
  const int columns = (stored.Width() + tile - 1) / tile;
  const int rows = (stored.Height() + tile - 1) / tile;
  std::vector<CodedTile> tiles;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      HeifOptions options;
      options.quality = quality;
      // Each tile is encoded as its own file with default options apart from quality. Only its
      // property box and coded data are kept.
      tiles.push_back(TakeTile(EncodeHeif(TileOf(stored, c * tile, r * tile, tile), options)));
    }
  }
  const int count = columns * rows;
  const auto gridId = static_cast<std::uint16_t>(count + 1);
  const auto exifId = static_cast<std::uint16_t>(count + 2);
  const Bytes iinf = GridIinf(count, gridId, overlayCanvas ? "iovl" : "grid", exifId, !exif.empty());
  const Bytes iref = GridIref(count, gridId, exifId, !exif.empty());
  const Bytes iprp = GridIprp(tiles, tile, stored, rotation, gridId);

  // The data: the tiles, the grid's description (version, flags, rows - 1,
  // columns - 1, width, height) or the overlay's (version, flags, the fill's
  // four 16-bit channels, width, height, each tile's x and y), the Exif block
  // behind "Exif\0\0".
  Bytes mdat;
  std::vector<Extent> extents;
  // add records an extent at mdat's current size and then appends the data, so tiles, derived
  // description and Exif follow one another without gaps.
  const auto add = [&](std::uint16_t id, const Bytes& data) {
    extents.push_back({id, static_cast<std::uint32_t>(mdat.size()), static_cast<std::uint32_t>(data.size())});
    mdat = Concatenated({mdat, data});
  };
  for (int i = 0; i < count; ++i) add(static_cast<std::uint16_t>(i + 1), tiles[static_cast<std::size_t>(i)].data);
  Bytes derived;
  if (overlayCanvas) {
    // Overlay: version 0, flags 0 for 16-bit fields, fill 0xFFFF in all four channels, canvas
    // width and height, then each tile's offset in the same row-major order as dimg.
    derived = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    PutBig(derived, static_cast<std::uint32_t>(overlayCanvas->first), 2);
    PutBig(derived, static_cast<std::uint32_t>(overlayCanvas->second), 2);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        PutBig(derived, static_cast<std::uint32_t>(c * tile), 2);
        PutBig(derived, static_cast<std::uint32_t>(r * tile), 2);
      }
    }
  } else {
    // Grid: version 0, flags 0 for a 16-bit output size, rows-1 and columns-1 one byte each, so at
    // most 256 rows and 256 columns.
    derived = {0, 0, static_cast<std::uint8_t>(rows - 1), static_cast<std::uint8_t>(columns - 1)};
    PutBig(derived, static_cast<std::uint32_t>(stored.Width()), 2);
    PutBig(derived, static_cast<std::uint32_t>(stored.Height()), 2);
  }
  add(gridId, derived);
  // The Exif item starts with a 4-byte offset, here 6, that skips "Exif\0\0" to reach the TIFF
  // header.
  if (!exif.empty()) add(exifId, Concatenated({{0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0}, exif}));

  // 24 bytes: major brand heic, minor version 0, compatible brands mif1 and heic.
  const Bytes ftyp = Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  // Offsets are absolute: the meta box's size does not depend on them.
  const auto start = static_cast<std::uint32_t>(ftyp.size() + Meta(gridId, iinf, iref, iprp, extents).size() + 8);
  for (Extent& e : extents) e.offset += start;
  // meta is built a second time with the shifted offsets. Its size is unchanged because iloc
  // fields have a fixed width.
  return Concatenated({ftyp, Meta(gridId, iinf, iref, iprp, extents), Box("mdat", mdat)});
}

}  // namespace

// Grid form of HeifDerived, with the caller's rotation, Exif and quality.
Bytes HeifGrid(const Surface& picture, int tile, int rotation, const Bytes& exif, int quality) {
  return HeifDerived(picture, tile, rotation, exif, quality, std::nullopt);
}

// Overlay form: no rotation, no Exif, quality 90, and the canvas size given separately from the
// tiles' layout.
Bytes HeifOverlay(const Surface& picture, int tile, int canvasWidth, int canvasHeight) {
  return HeifDerived(picture, tile, 0, {}, 90, std::pair{canvasWidth, canvasHeight});
}

Bytes HeifWithProperties(const Bytes& file, const std::vector<Bytes>& properties) {
  const auto meta = FindBox(file, 0, file.size(), "meta");
  const auto iprp = FindBox(file, meta.first + 4, meta.second, "iprp");
  const auto ipco = FindBox(file, iprp.first, iprp.second, "ipco");
  const CodedTile coded = TakeTile(file);
  // The copied property box keeps its header, so its type sits after the 4-byte size.
  const bool av1 = std::memcmp(coded.hvcC.data() + 4, kAv1C, 4) == 0;
  // The coded image (item 1) keeps the properties libheif gave it (it may
  // also have written a derived item that crops a padded picture: that is
  // left out); the new ones follow.
  std::vector<Bytes> all;
  // Every property box in ipco, in order, so a 1-based association index minus one picks from
  // `all`.
  for (std::size_t at = ipco.first; at + 8 <= ipco.second; at += Big(file, at, 4)) {
    all.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + Big(file, at, 4)));
  }
  const auto ipmaIn = FindBox(file, iprp.first, iprp.second, "ipma");
  Bytes boxes;
  std::size_t count = 0;
  // Reads ipma as version 0 without flag bit 0: entry count at content+4, entries from content+8,
  // each a 16-bit ID, an 8-bit count and 1-byte associations.
  for (std::size_t at = ipmaIn.first + 8, e = 0; e < Big(file, ipmaIn.first + 4, 4); ++e) {
    const std::uint32_t id = Big(file, at, 2);
    const std::size_t n = file.at(at + 2);
    // Only item 1's properties are carried over, in their association order; other items and their
    // associations are dropped.
    for (std::size_t i = 0; i < n && id == 1; ++i, ++count) {
      boxes = Concatenated({boxes, all.at((file.at(at + 3 + i) & 0x7F) - 1)});
    }
    at += 3 + n;
  }
  for (const Bytes& property : properties) boxes = Concatenated({boxes, property});
  count += properties.size();
  Bytes ipma;
  // The new ipma has one entry for item 1, with every property marked essential. The total count
  // must fit the 7-bit index.
  PutBig(ipma, 1, 4);
  PutBig(ipma, 1, 2);
  ipma.push_back(static_cast<std::uint8_t>(count));
  for (std::size_t i = 1; i <= count; ++i) ipma.push_back(static_cast<std::uint8_t>(0x80 | i));
  const Bytes iprpBox = Box("iprp", Concatenated({Box("ipco", boxes), FullBox("ipma", 0, 0, ipma)}));
  Bytes infe;
  PutBig(infe, 1, 2);
  infe = Concatenated({infe, Infe(1, av1 ? "av01" : "hvc1", false)});
  const Bytes iinf = FullBox("iinf", 0, 0, infe);
  // One item, one extent: the coded data, placed right after the mdat header.
  std::vector<Extent> extents{{1, 0, static_cast<std::uint32_t>(coded.data.size())}};
  const Bytes ftyp = av1 ? Box("ftyp", {'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'})
                         : Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  // Same layout rule as in HeifDerived: the data starts after ftyp, meta and the 8-byte mdat
  // header.
  extents[0].offset = static_cast<std::uint32_t>(ftyp.size() + Meta(1, iinf, {}, iprpBox, extents).size() + 8);
  return Concatenated({ftyp, Meta(1, iinf, {}, iprpBox, extents), Box("mdat", coded.data)});
}

// irot keeps anticlockwise quarter turns in its low two bits.
Bytes HeifRotation(int quarterTurns) { return Box("irot", {static_cast<std::uint8_t>(quarterTurns & 3)}); }

// As libheif writes and reads it: axis 0 mirrors top to bottom.
Bytes HeifMirror(bool topToBottom) { return Box("imir", {static_cast<std::uint8_t>(topToBottom ? 0 : 1)}); }

// clap holds eight 32-bit values as four fractions: width/1, height/1, horizontal
// offset/denominator and vertical offset/denominator. Negative offsets go in as two's complement.
Bytes HeifCleanAperture(int width, int height, int horizontalOffset, int verticalOffset, int offsetDenominator) {
  Bytes content;
  for (const int value :
       {width, 1, height, 1, horizontalOffset, offsetDenominator, verticalOffset, offsetDenominator}) {
    PutBig(content, static_cast<std::uint32_t>(value), 4);
  }
  return Box("clap", content);
}

// ---- WebP -------------------------------------------------------------------

namespace {

Bytes Encoded(const Surface& picture, const WebpOptions& options) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = options.quality == 100 ? 1 : 0;
  // At quality 100 the file is lossless, and libwebp's quality field then sets compression effort
  // rather than loss, hence the fixed 50.
  config.quality = options.quality == 100 ? 50 : static_cast<float>(options.quality);
  // exact keeps the RGB values of fully transparent pixels instead of letting the encoder alter
  // them.
  config.exact = 1;
  WebPPicture webp;
  WebPPictureInit(&webp);
  webp.use_argb = 1;
  webp.width = picture.Width();
  webp.height = picture.Height();
  if (WebPPictureAlloc(&webp) == 0) throw std::runtime_error("WebPPictureAlloc");
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      const std::uint32_t alpha = options.alpha.empty() ? 0xFF : options.alpha[i];
      // The stored alpha byte is replaced by the option's alpha, or 0xFF when none is given; RGB
      // is kept.
      webp.argb[y * webp.argb_stride + x] = alpha << 24 | (picture.Row(y)[x] & 0xFFFFFF);
    }
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  webp.writer = WebPMemoryWrite;
  webp.custom_ptr = &writer;
  const int ok = WebPEncode(&config, &webp);
  // The picture is freed before the copy; the memory writer owns the encoded bytes separately.
  WebPPictureFree(&webp);
  Bytes bytes(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  // The failure is checked only after the writer's memory is cleared, so both paths free it.
  if (ok == 0) throw std::runtime_error("WebPEncode");
  return bytes;
}

}  // namespace

Bytes WebpFile(const Surface& picture, const WebpOptions& options) {
  Bytes bytes = Encoded(picture, options);
  // With neither Exif nor ICC, the encoder's output is returned unchanged.
  if (options.exif.empty() && options.icc.empty()) return bytes;
  const WebPData image{bytes.data(), bytes.size()};
  // A copy flag of 1 makes the mux own copies, so `bytes` can be overwritten with the assembled
  // file afterwards.
  WebPMux* const mux = WebPMuxCreate(&image, 1);
  if (!options.exif.empty()) {
    const WebPData exif{options.exif.data(), options.exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &exif, 1);
  }
  if (!options.icc.empty()) {
    const WebPData icc{options.icc.data(), options.icc.size()};
    WebPMuxSetChunk(mux, "ICCP", &icc, 1);
  }
  WebPData assembled{};
  if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) throw std::runtime_error("WebPMuxAssemble");
  bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return bytes;
}

// Two lossless frames, 100 ms apart, on a canvas the size of `first`.
Bytes AnimatedWebp(const Surface& first, const Surface& second) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* const encoder = WebPAnimEncoderNew(first.Width(), first.Height(), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Surface* frame : {&first, &second}) {
    WebPPicture webp;
    WebPPictureInit(&webp);
    webp.use_argb = 1;
    webp.width = frame->Width();
    webp.height = frame->Height();
    WebPPictureAlloc(&webp);
    for (int y = 0; y < frame->Height(); ++y) {
      // Rows are copied as stored, alpha byte included.
      std::copy(frame->Row(y), frame->Row(y) + frame->Width(), webp.argb + y * webp.argb_stride);
    }
    WebPAnimEncoderAdd(encoder, &webp, timestamp, &config);
    WebPPictureFree(&webp);
    timestamp += 100;
  }
  // The closing nullptr add sets the end at 200 ms, so the second frame also lasts 100 ms.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data{};
  if (WebPAnimEncoderAssemble(encoder, &data) == 0) throw std::runtime_error("WebPAnimEncoderAssemble");
  Bytes bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return bytes;
}

// ---- TIFF -------------------------------------------------------------------

namespace {

// One form's layout: samples per pixel, bits per sample and the photometric tag.
struct Samples {
  int perPixel = 3;
  int bits = 8;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
};

Samples SamplesOf(TiffForm form) {
  switch (form) {
    case TiffForm::Rgb8: return {3, 8, PHOTOMETRIC_RGB};
    case TiffForm::Rgb16: return {3, 16, PHOTOMETRIC_RGB};
    case TiffForm::Grey8: return {1, 8, PHOTOMETRIC_MINISBLACK};
    case TiffForm::Grey16: return {1, 16, PHOTOMETRIC_MINISBLACK};
    case TiffForm::Palette: return {1, 8, PHOTOMETRIC_PALETTE};
    case TiffForm::Cmyk: return {4, 8, PHOTOMETRIC_SEPARATED};
    case TiffForm::RgbAlpha: return {4, 8, PHOTOMETRIC_RGB};
  }
  // Reached only for a value outside the enumerators; it yields 8-bit RGB.
  return {};
}

// One pixel's samples, as 16-bit values for 16-bit forms.
std::vector<std::uint16_t> SamplesAt(const Surface& picture, const TiffOptions& options, std::map<Pixel, int>& palette,
                                     int x, int y) {
  // Alpha is dropped here. The grey forms use the red channel alone.
  const Pixel p = picture.Row(y)[x] & 0xFFFFFF;
  const int r = Red(p), g = Green(p), b = Blue(p);
  switch (options.form) {
    case TiffForm::Rgb8:
      return {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(b)};
    case TiffForm::Rgb16:
      // Multiplying by 257 maps 0..255 onto 0..65535 exactly: 255 * 257 = 65535.
      return {static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
              static_cast<std::uint16_t>(b * 257)};
    case TiffForm::Grey8: return {static_cast<std::uint16_t>(r)};
    case TiffForm::Grey16: return {static_cast<std::uint16_t>(r * 257)};
    case TiffForm::Palette: {
      // Indices follow first appearance. Colours past the 256th all write index 255.
      const auto found = palette.emplace(p, static_cast<int>(palette.size())).first;
      return {static_cast<std::uint16_t>(std::min(found->second, 255))};
    }
    case TiffForm::Cmyk: {
      // Example (200, 100, 0): brightest 200, so C 0, M 255 - 128 = 127, Y 255 and K 55. Black
      // gives zero inks and K 255.
      const int brightest = std::max({r, g, b});
      const auto ink = [brightest](int c) {
        return static_cast<std::uint16_t>(brightest == 0 ? 0 : 255 - (c * 255 + brightest / 2) / brightest);
      };
      return {ink(r), ink(g), ink(b), static_cast<std::uint16_t>(255 - brightest)};
    }
    case TiffForm::RgbAlpha: {
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      return {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(b),
              static_cast<std::uint16_t>(options.alpha.empty() ? 255 : options.alpha[i])};
    }
  }
  return {};
}

void PutSamples(std::vector<std::uint8_t>& out, const std::vector<std::uint16_t>& samples, int bits) {
  for (const std::uint16_t s : samples) {
    if (bits == 16) {
      const auto* const bytes = reinterpret_cast<const std::uint8_t*>(&s);  // native order, as libtiff expects
      out.insert(out.end(), bytes, bytes + 2);
    } else {
      out.push_back(static_cast<std::uint8_t>(s));
    }
  }
}

void WritePage(TIFF* tiff, const Surface& picture, const TiffOptions& options) {
  const Samples samples = SamplesOf(options.form);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.Width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.Height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples.perPixel));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(samples.bits));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // The orientation tag is written as given; the pixels are not turned.
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(options.orientation));
  if (options.form == TiffForm::Cmyk) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
  if (options.form == TiffForm::RgbAlpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (!options.icc.empty()) {
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(options.icc.size()), options.icc.data());
  }
  // The palette fills while the rows are built, so the colour map can only be set after this loop.
  std::map<Pixel, int> palette;
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(picture.Height()));
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x)
      PutSamples(rows[y], SamplesAt(picture, options, palette, x, y), samples.bits);
  }
  if (options.form == TiffForm::Palette) {
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    // Entries above 255 are skipped, and unused slots stay 0.
    for (const auto& [colour, index] : palette) {
      if (index > 255) continue;
      red[index] = static_cast<std::uint16_t>(Red(colour) * 257);
      green[index] = static_cast<std::uint16_t>(Green(colour) * 257);
      blue[index] = static_cast<std::uint16_t>(Blue(colour) * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // Bytes per pixel; Rgb16 gives 3 * 16 / 8 = 6.
  const std::size_t pixelBytes = static_cast<std::size_t>(samples.perPixel * samples.bits / 8);
  if (options.tiled) {
    constexpr int kTile = 16;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(kTile));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(kTile));
    std::vector<std::uint8_t> buffer(kTile * kTile * pixelBytes);
    for (int top = 0; top < picture.Height(); top += kTile) {
      for (int left = 0; left < picture.Width(); left += kTile) {
        // Edge tiles are zero-padded beyond the picture's right and bottom.
        std::fill(buffer.begin(), buffer.end(), 0);
        for (int y = 0; y < kTile && top + y < picture.Height(); ++y) {
          const int width = std::min(kTile, picture.Width() - left);
          std::copy_n(rows[top + y].begin() + static_cast<std::ptrdiff_t>(left * pixelBytes), width * pixelBytes,
                      buffer.begin() + static_cast<std::ptrdiff_t>(y * kTile * pixelBytes));
        }
        // TIFFWriteTile takes the tile's top-left pixel position and works out which tile that is.
        TIFFWriteTile(tiff, buffer.data(), static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), 0, 0);
      }
    }
  } else {
    // Strips of 8 rows, so pictures taller than 8 have several strips.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t{8});
    for (int y = 0; y < picture.Height(); ++y)
      TIFFWriteScanline(tiff, rows[y].data(), static_cast<std::uint32_t>(y), 0);
  }
  // Closes this page's directory, so the next WritePage starts a new page.
  TIFFWriteDirectory(tiff);
}

}  // namespace

Bytes TiffFile(const Surface& picture, const TiffOptions& options) {
  // mkstemp replaces the X's and creates the file. Its descriptor is closed because libtiff
  // reopens the file by path.
  std::string path = (std::filesystem::temp_directory_path() / "trelvik-tiff-XXXXXX").string();
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw std::runtime_error("mkstemp");
  close(descriptor);
  TIFF* const tiff = TIFFOpen(path.c_str(), "w");
  WritePage(tiff, picture, options);
  // Pages after the first are 8x8 Grey8. A pages value of 1 or less writes one page.
  for (int page = 1; page < options.pages; ++page) {
    TiffOptions grey;
    grey.form = TiffForm::Grey8;
    WritePage(tiff, Surface(8, 8), grey);
  }
  TIFFClose(tiff);
  // Read back only after TIFFClose has flushed the file, then removed.
  Bytes bytes = ReadBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

Bytes TiffRawFile(const TiffRawPage& page) {
  std::string path = (std::filesystem::temp_directory_path() / "trelvik-tiff-XXXXXX").string();
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw std::runtime_error("mkstemp");
  close(descriptor);
  TIFF* const tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(page.samplesPerPixel));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(page.bits));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, page.sampleFormat);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (!page.extraSamples.empty()) {
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(page.extraSamples.size()),
                 page.extraSamples.data());
  }
  // page.data must hold `height` whole rows. The row length is derived from its size.
  const std::size_t rowBytes = page.data.size() / static_cast<std::size_t>(page.height);
  if (page.tiled) {
    constexpr std::size_t kTile = 16;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(kTile));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(kTile));
    // Bytes in one 16-pixel tile row. With 3 samples of 16 bits that is 96, and offset 96 maps to
    // left 768 / 48 = 16.
    const std::size_t tileRowBytes = kTile * static_cast<std::size_t>(page.samplesPerPixel * page.bits) / 8;
    Bytes tile(tileRowBytes * kTile);
    for (std::size_t top = 0; top < static_cast<std::size_t>(page.height); top += kTile) {
      for (std::size_t offset = 0; offset < rowBytes; offset += tileRowBytes) {
        std::fill(tile.begin(), tile.end(), 0);
        for (std::size_t y = 0; y < kTile && top + y < static_cast<std::size_t>(page.height); ++y) {
          // The last tile column copies only what remains of the row, and the rest stays zero.
          std::copy_n(page.data.begin() + static_cast<std::ptrdiff_t>((top + y) * rowBytes + offset),
                      std::min(tileRowBytes, rowBytes - offset),
                      tile.begin() + static_cast<std::ptrdiff_t>(y * tileRowBytes));
        }
        const auto left =
            static_cast<std::uint32_t>(offset * 8 / static_cast<std::size_t>(page.samplesPerPixel * page.bits));
        TIFFWriteTile(tiff, tile.data(), left, static_cast<std::uint32_t>(top), 0, 0);
      }
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t{8});
    // Each row is copied out of the const page.data, since TIFFWriteScanline takes a writable
    // buffer.
    Bytes row(rowBytes);
    for (int y = 0; y < page.height; ++y) {
      std::copy_n(page.data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes), rowBytes,
                  row.begin());
      TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
  }
  TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  Bytes bytes = ReadBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

// ---- PNG --------------------------------------------------------------------

namespace {

// libpng's write callback: each chunk is appended to the Bytes set as the io pointer.
void AppendPng(png_structp png, png_bytep data, std::size_t size) {
  auto* const out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

}  // namespace

Bytes PngFile(const Surface& picture, PngForm form, const Bytes& alpha, const PngLayout& layout) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // No flush callback is needed, since output only grows in memory.
  png_set_write_fn(png, &out, AppendPng, nullptr);
  const int colourType = form == PngForm::Rgb16       ? PNG_COLOR_TYPE_RGB
                         : form == PngForm::GreyAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                      : PNG_COLOR_TYPE_PALETTE;
  const auto width = static_cast<png_uint_32>(picture.Width());
  // Only Rgb16 is 16-bit; the grey-alpha and palette forms are 8-bit.
  png_set_IHDR(png, info, width, static_cast<png_uint_32>(picture.Height()), form == PngForm::Rgb16 ? 16 : 8,
               colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::map<Pixel, int> palette;
  std::vector<Bytes> rows(static_cast<std::size_t>(picture.Height()));
  std::vector<png_byte> paletteAlpha(256, 255);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Pixel p = picture.Row(y)[x] & 0xFFFFFF;
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      if (form == PngForm::Rgb16) {
        // Each 8-bit channel is written as two equal bytes, which is c * 257 in PNG's big-endian
        // order.
        for (const int c : {Red(p), Green(p), Blue(p)}) rows[y].insert(rows[y].end(), 2, static_cast<std::uint8_t>(c));
      } else if (form == PngForm::GreyAlpha) {
        rows[y].push_back(static_cast<std::uint8_t>(Red(p)));
        rows[y].push_back(alpha.empty() ? 255 : alpha[i]);
      } else {
        // Same first-appearance indexing as the TIFF palette: colours past the 256th share index
        // 255.
        const int index = std::min(palette.emplace(p, static_cast<int>(palette.size())).first->second, 255);
        rows[y].push_back(static_cast<std::uint8_t>(index));
        // An index's alpha is that of the last pixel using it.
        if (!alpha.empty()) paletteAlpha[static_cast<std::size_t>(index)] = alpha[i];
      }
    }
  }
  // PLTE and tRNS are written only for PaletteWithTransparency, and tRNS gets one alpha per
  // palette entry.
  if (form == PngForm::PaletteWithTransparency) {
    std::vector<png_color> colours(std::min<std::size_t>(palette.size(), 256));
    for (const auto& [colour, index] : palette) {
      if (index < 256) {
        colours[static_cast<std::size_t>(index)] = {static_cast<png_byte>(Red(colour)),
                                                    static_cast<png_byte>(Green(colour)),
                                                    static_cast<png_byte>(Blue(colour))};
      }
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(colours.size()), nullptr);
  }
  png_write_info(png, info);
  // Returns 7 passes with Adam7 and 1 otherwise. libpng picks each pass's pixels from full rows,
  // so every row goes in once per pass.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (Bytes& row : rows) png_write_row(png, row.data());
  }
  // Set after the header is written, libpng writes it after the pixels.
  if (!layout.exifAfterPixels.empty()) {
    // Copied because png_set_eXIf_1 takes a non-const pointer.
    Bytes exif = layout.exifAfterPixels;
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  }
  // Writes the chunks set after the header, eXIf among them, then IEND.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace image::testing
