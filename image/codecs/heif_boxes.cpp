#include "image/codecs/heif_boxes.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Each reading below stands in for a call libheif 1.15 (Debian 12's) lacks,
// or guards one of its faults; the comment at each names the libheif call or
// fix that replaces it. Built against another libheif, every guard must be
// checked again (with heif_boxes_test.cpp and heif_decode_test.cpp's
// damaged and forged files) before this range is widened.
static_assert(LIBHEIF_NUMERIC_VERSION >= LIBHEIF_MAKE_VERSION(1, 15, 0) &&
                  LIBHEIF_NUMERIC_VERSION < LIBHEIF_MAKE_VERSION(1, 16, 0),
              "heif_boxes.cpp guards libheif 1.15: check each guard against this libheif (see the comment at each), "
              "then widen the range");

namespace image {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t Big(Bytes bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
  return value;
}

struct Box {
  std::array<char, 4> type{};
  Bytes content;
};

// The boxes one after another in `bytes`; stops at the first that does not fit.
std::vector<Box> Children(Bytes bytes) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    std::uint64_t size = Big(bytes, at, 4);
    std::size_t header = 8;
    if (size == 1) {  // a 64-bit size follows the type
      if (bytes.size() - at < 16) break;
      size = std::uint64_t{Big(bytes, at + 8, 4)} << 32 | Big(bytes, at + 12, 4);
      header = 16;
    } else if (size == 0) {  // to the end
      size = bytes.size() - at;
    }
    if (size < header || size > bytes.size() - at) break;
    Box box;
    std::memcpy(box.type.data(), bytes.data() + at + 4, 4);
    box.content = bytes.subspan(at + header, static_cast<std::size_t>(size) - header);
    boxes.push_back(box);
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

bool Is(const Box& box, const char (&type)[5]) { return std::memcmp(box.type.data(), type, 4) == 0; }

std::optional<Box> Child(Bytes bytes, const char (&type)[5]) {
  for (const Box& box : Children(bytes)) {
    if (Is(box, type)) return box;
  }
  return std::nullopt;
}

// A full box's content starts with its version (1 byte) and flags (3 bytes).
Bytes AfterVersion(Bytes content) { return content.size() < 4 ? Bytes{} : content.subspan(4); }

std::optional<std::uint32_t> PrimaryItem(const Box& pitm) {
  if (pitm.content.size() < 6) return std::nullopt;
  const bool wide = pitm.content[0] != 0;
  if (wide && pitm.content.size() < 8) return std::nullopt;
  return Big(pitm.content, 4, wide ? 4 : 2);
}

// The 1-based indices into ipco of the properties ipma associates with `item`.
std::vector<std::uint32_t> PropertiesOf(const Box& ipma, std::uint32_t item) {
  const Bytes b = ipma.content;
  if (b.size() < 8) return {};
  const bool wideItems = b[0] != 0;
  const bool wideIndices = (b[3] & 1) != 0;
  const std::uint32_t entries = Big(b, 4, 4);
  std::size_t at = 8;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t idSize = wideItems ? 4 : 2;
    if (b.size() - at < idSize + 1) break;
    const std::uint32_t id = Big(b, at, idSize);
    const std::size_t count = b[at + idSize];
    at += idSize + 1;
    const std::size_t indexSize = wideIndices ? 2 : 1;
    if ((b.size() - at) / indexSize < count) break;
    if (id == item) {
      std::vector<std::uint32_t> indices;
      for (std::size_t i = 0; i < count; ++i, at += indexSize) {
        // The top bit marks the property essential.
        indices.push_back(Big(b, at, indexSize) & (wideIndices ? 0x7FFFu : 0x7Fu));
      }
      return indices;
    }
    at += count * indexSize;
  }
  return {};
}

// The items the primary's 'dimg' reference names: a grid's tiles, an
// overlay's inputs.
std::vector<std::uint32_t> TilesOf(Bytes meta, std::uint32_t primary) {
  const std::optional<Box> iref = Child(meta, "iref");
  if (!iref || iref->content.size() < 4) return {};
  const std::size_t idSize = iref->content[0] == 0 ? 2 : 4;
  std::vector<std::uint32_t> tiles;
  for (const Box& reference : Children(iref->content.subspan(4))) {
    const Bytes b = reference.content;
    if (!Is(reference, "dimg") || b.size() < idSize + 2 || Big(b, 0, idSize) != primary) continue;
    const std::size_t count = Big(b, idSize, 2);
    for (std::size_t i = 0; i < count && idSize + 2 + (i + 1) * idSize <= b.size(); ++i) {
      tiles.push_back(Big(b, idSize + 2 + i * idSize, idSize));
    }
  }
  return tiles;
}

// Reads the bits of a NAL unit's payload, its emulation prevention bytes
// (00 00 03) left out; reading past the end gives zeros and sets `ok` false.
class BitReader {
 public:
  explicit BitReader(Bytes nal) {
    for (std::size_t i = 0; i < nal.size(); ++i) {
      if (i >= 2 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
      bytes_.push_back(nal[i]);
    }
  }
  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const std::size_t byte = at_ / 8;
      if (byte >= bytes_.size()) ok = false;
      value = value << 1 | (ok ? (bytes_[byte] >> (7 - at_ % 8) & 1) : 0);
      ++at_;
    }
    return value;
  }
  void Skip(std::size_t count) { at_ += count; }
  // Exp-Golomb, as the parameter sets code their numbers.
  std::uint64_t Golomb() {
    int zeros = 0;
    while (ok && Bits(1) == 0) {
      if (++zeros > 32) ok = false;
    }
    return ok ? (std::uint64_t{1} << zeros) - 1 + Bits(zeros) : 0;
  }
  bool ok = true;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// pic_width_in_luma_samples x pic_height_in_luma_samples of an HEVC
// sequence parameter set (H.265 7.3.2.2), after its 2-byte NAL header.
std::uint64_t SpsPixels(Bytes nal) {
  if (nal.size() < 2) return 0;
  BitReader r(nal.subspan(2));
  r.Skip(4);                                  // sps_video_parameter_set_id
  const std::uint32_t subLayers = r.Bits(3);  // sps_max_sub_layers_minus1
  r.Skip(1 + 96);                             // temporal nesting, the general profile, tier and level
  std::vector<std::pair<bool, bool>> present(subLayers);
  for (auto& [profile, level] : present) profile = r.Bits(1) != 0, level = r.Bits(1) != 0;
  if (subLayers > 0) r.Skip(2 * (8 - subLayers));
  for (const auto& [profile, level] : present) r.Skip((profile ? 88 : 0) + (level ? 8 : 0));
  r.Golomb();                      // sps_seq_parameter_set_id
  if (r.Golomb() == 3) r.Skip(1);  // 4:4:4: separate_colour_plane_flag
  const std::uint64_t width = r.Golomb();
  const std::uint64_t height = r.Golomb();
  return r.ok ? width * height : 0;
}

// The largest of the pictures the SPS units in an hvcC box code.
// Guard: libheif 1.15 decodes a coded picture of any size. Replaced once
// libheif checks each coded picture against the image's ispe, or against
// heif_context_set_security_limits' max_image_size_pixels (libheif 1.19),
// before decoding it.
std::uint64_t HvccPixels(Bytes hvcc) {
  constexpr std::size_t kArrays = 22;  // after the fixed part of the record
  constexpr int kSps = 33;
  if (hvcc.size() <= kArrays) return 0;
  std::uint64_t largest = 0;
  std::size_t at = kArrays + 1;
  for (std::size_t array = 0; array < hvcc[kArrays] && hvcc.size() - at >= 3; ++array) {
    const int type = hvcc[at] & 0x3F;
    const std::size_t units = Big(hvcc, at + 1, 2);
    at += 3;
    for (std::size_t u = 0; u < units && hvcc.size() - at >= 2; ++u) {
      const std::size_t size = Big(hvcc, at, 2);
      if (size > hvcc.size() - at - 2) return largest;
      if (type == kSps) largest = std::max(largest, SpsPixels(hvcc.subspan(at + 2, size)));
      at += 2 + size;
    }
  }
  return largest;
}

// The first bytes of an item's data, from its first extent (iloc, ISO/IEC
// 14496-12 8.11.3): in the file, or in the idat box.
Bytes ItemData(Bytes file, Bytes meta, std::uint32_t item) {
  const std::optional<Box> iloc = Child(meta, "iloc");
  if (!iloc || iloc->content.size() < 8) return {};
  const Bytes b = iloc->content;
  const int version = b[0];
  const std::size_t offsetSize = b[4] >> 4, lengthSize = b[4] & 15, baseSize = b[5] >> 4;
  const std::size_t indexSize = version >= 1 ? b[5] & 15 : 0;
  const std::size_t idSize = version == 2 ? 4 : 2;
  std::size_t at = 6;
  const auto read = [&](std::size_t size) -> std::optional<std::uint64_t> {
    if (size > 8 || b.size() - at < size) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = value << 8 | b[at + i];
    at += size;
    return value;
  };
  const std::optional<std::uint64_t> count = read(idSize);
  for (std::uint64_t i = 0; count && i < *count; ++i) {
    const std::optional<std::uint64_t> id = read(idSize);
    const std::optional<std::uint64_t> method = version >= 1 ? read(2) : std::optional<std::uint64_t>{0};
    const std::optional<std::uint64_t> reference = read(2), base = read(baseSize), extents = read(2);
    if (!id || !method || !reference || !base || !extents) return {};
    for (std::uint64_t e = 0; e < *extents; ++e) {
      const std::optional<std::uint64_t> index = read(indexSize), offset = read(offsetSize), length = read(lengthSize);
      if (!index || !offset || !length) return {};
      if (*id != item || e != 0) continue;
      Bytes source = file;
      if ((*method & 15) == 1) {
        // libheif (1.15) reads such an extent from the file onwards, past
        // the end of idat if it says so; so is it read here, to see the
        // canvas libheif will reserve. Follows libheif's reading: a libheif
        // that keeps to idat's end needs the same change here.
        const std::optional<Box> idat = Child(meta, "idat");
        if (!idat) return {};
        source = file.subspan(static_cast<std::size_t>(idat->content.data() - file.data()));
      }
      const std::uint64_t start = *base + *offset;
      if (start >= source.size()) return {};
      return source.subspan(static_cast<std::size_t>(start),
                            static_cast<std::size_t>(std::min<std::uint64_t>(*length, source.size() - start)));
    }
  }
  return {};
}

// A grid's description: version, flags (bit 0: 32-bit sizes), rows - 1,
// columns - 1, then the canvas's width and height.
std::uint64_t GridPixels(Bytes grid) {
  if (grid.size() < 8) return 0;
  const std::size_t size = (grid[1] & 1) != 0 ? 4 : 2;
  if (grid.size() < 4 + 2 * size) return 0;
  return std::uint64_t{Big(grid, 4, size)} * Big(grid, 4 + size, size);
}

// An overlay's description: version, flags (bit 0: 32-bit sizes), the fill's
// four 16-bit channels, width, height, then each input's place.
std::uint64_t OverlayPixels(Bytes overlay) {
  if (overlay.size() < 2) return 0;
  const std::size_t size = (overlay[1] & 1) != 0 ? 4 : 2;
  if (overlay.size() < 10 + 2 * size) return 0;
  return std::uint64_t{Big(overlay, 10, size)} * Big(overlay, 10 + size, size);
}

// The item's four-letter type from its 'infe' entry; empty when there is none.
std::string ItemType(Bytes meta, std::uint32_t item) {
  const std::optional<Box> iinf = Child(meta, "iinf");
  if (!iinf || iinf->content.size() < 4) return {};
  const std::size_t countSize = iinf->content[0] == 0 ? 2 : 4;
  if (iinf->content.size() < 4 + countSize) return {};
  for (const Box& infe : Children(iinf->content.subspan(4 + countSize))) {
    const Bytes b = infe.content;
    // Versions 2 and 3: the item's ID (16 or 32 bits), protection index, type.
    if (!Is(infe, "infe") || b.size() < 4 || b[0] < 2) continue;
    const std::size_t idSize = b[0] == 2 ? 2 : 4;
    if (b.size() < 4 + idSize + 2 + 4) continue;
    if (Big(b, 4, idSize) == item) return {reinterpret_cast<const char*>(b.data() + 4 + idSize + 2), 4};
  }
  return {};
}

// What a derived primary (a grid, an overlay, an identity that turns or crops
// another) reserves for its canvas, as its own description says.
// Guards: libheif 1.15 reserves a grid's or overlay's canvas at the size its
// description gives (replaced by heif_context_set_security_limits'
// max_image_size_pixels, libheif 1.19), and aborts on a derived image whose
// input is no coded picture (replaced by a libheif that refuses such an
// input with an error; the test "a tile that is no picture" shows it).
void ReadCanvas(Bytes file, Bytes meta, std::uint32_t primary, HeifLayout& layout) {
  const std::string type = ItemType(meta, primary);
  if (type != "grid" && type != "iovl" && type != "iden") return;
  if (type == "grid") layout.canvasPixels = GridPixels(ItemData(file, meta, primary));
  if (type == "iovl") layout.canvasPixels = OverlayPixels(ItemData(file, meta, primary));
  layout.canvasUnreadable = type != "iden" && layout.canvasPixels == 0;
  // Each input must be a coded picture: one itself derived would reserve a
  // canvas not read here, and libheif (1.15) aborts the process on an input
  // that is no picture at all. Inputs this reader cannot find (a damaged
  // reference libheif may still read) cannot be checked.
  const std::vector<std::uint32_t> inputs = TilesOf(meta, primary);
  if (inputs.empty()) layout.canvasUnreadable = true;
  for (const std::uint32_t input : inputs) {
    const std::string inputType = ItemType(meta, input);
    if (inputType != "hvc1" && inputType != "av01") layout.canvasUnreadable = true;
  }
}

// hvcC: chroma_format_idc in the low bits of byte 16; av1C: monochrome and
// the two subsampling flags in byte 2. Replaced by
// heif_image_handle_get_preferred_decoding_colorspace (libheif 1.16).
CodedChroma ChromaOf(const Box& configuration) {
  const Bytes b = configuration.content;
  if (Is(configuration, "hvcC")) {
    if (b.size() <= 16) return CodedChroma::Unknown;
    static constexpr CodedChroma kIdc[] = {CodedChroma::Monochrome, CodedChroma::Yuv420, CodedChroma::Yuv422,
                                           CodedChroma::Yuv444};
    return kIdc[b[16] & 3];
  }
  if (b.size() <= 2) return CodedChroma::Unknown;
  if ((b[2] & 0x10) != 0) return CodedChroma::Monochrome;
  const bool halfWidth = (b[2] & 0x08) != 0, halfHeight = (b[2] & 0x04) != 0;
  if (halfHeight && !halfWidth) return CodedChroma::Unknown;
  return halfWidth ? (halfHeight ? CodedChroma::Yuv420 : CodedChroma::Yuv422) : CodedChroma::Yuv444;
}

std::int32_t Signed(Bytes bytes, std::size_t at) { return static_cast<std::int32_t>(Big(bytes, at, 4)); }

// Replaced by heif_item_get_transformation_properties and the
// heif_item_get_property_transform_* calls of heif_properties.h (libheif
// 1.18), which also tell the order.
// irot: the angle in anticlockwise quarter turns in the low two bits; imir:
// the axis in the low bit; clap: four fractions of 32-bit numerators and
// denominators (the offsets signed). Nothing for another property or a
// short one.
std::optional<HeifTransform> TransformOf(const Box& property) {
  const Bytes b = property.content;
  HeifTransform t;
  if (Is(property, "irot") && !b.empty()) {
    t.quarterTurns = b[0] & 3;
  } else if (Is(property, "imir") && !b.empty()) {
    t.kind = HeifTransform::Kind::Mirror;
    // As libheif 1.15 reads it, and writes it for an orientation: axis 0
    // turns the picture upside down, axis 1 mirrors it left to right.
    t.topToBottom = (b[0] & 1) == 0;
  } else if (Is(property, "clap") && b.size() >= 32) {
    t.kind = HeifTransform::Kind::Crop;
    t.width[0] = Big(b, 0, 4), t.width[1] = Big(b, 4, 4);
    t.height[0] = Big(b, 8, 4), t.height[1] = Big(b, 12, 4);
    t.horizontal[0] = Signed(b, 16), t.horizontal[1] = Big(b, 20, 4);
    t.vertical[0] = Signed(b, 24), t.vertical[1] = Big(b, 28, 4);
  } else {
    return std::nullopt;
  }
  return t;
}

void AddTransform(const Box& property, HeifLayout& layout) {
  const std::optional<HeifTransform> transform = TransformOf(property);
  if (!transform) return;
  layout.transforms.push_back(*transform);
  if (transform->kind != HeifTransform::Kind::Crop) layout.primaryTransformed = true;
}

// The properties of the primary item, or of its tiles.
void ReadPrimary(Bytes meta, HeifLayout& layout) {
  const std::optional<Box> pitm = Child(meta, "pitm");
  const std::optional<Box> iprp = Child(meta, "iprp");
  if (!pitm || !iprp) return;
  const std::optional<std::uint32_t> primary = PrimaryItem(*pitm);
  const std::optional<Box> ipco = Child(iprp->content, "ipco");
  if (!primary || !ipco) return;
  const std::vector<Box> properties = Children(ipco->content);
  std::vector<std::uint32_t> items = TilesOf(meta, *primary);
  items.push_back(*primary);
  for (const Box& ipma : Children(iprp->content)) {
    if (!Is(ipma, "ipma")) continue;
    for (const std::uint32_t item : items) {
      for (const std::uint32_t index : PropertiesOf(ipma, item)) {
        if (index == 0 || index > properties.size()) continue;
        const Box& property = properties[index - 1];
        if (item == *primary) AddTransform(property, layout);
        if (Is(property, "hvcC")) {
          layout.largestCodedPixels = std::max(layout.largestCodedPixels, HvccPixels(property.content));
        }
        if (Is(property, "hvcC") || Is(property, "av1C")) layout.codedChroma = ChromaOf(property);
      }
    }
  }
}

}  // namespace

HeifLayout ReadHeifLayout(std::span<const std::uint8_t> file) {
  HeifLayout layout;
  bool sawMeta = false;
  for (const Box& box : Children(file)) {
    // Replaced by heif_context_has_sequence (libheif 1.20).
    if (Is(box, "moov")) layout.sequence = true;
    // Replaced by a libheif that refuses a second top-level meta box.
    if (Is(box, "meta") && sawMeta) layout.metaTwice = true;
    if (Is(box, "meta") && !sawMeta) {
      sawMeta = true;
      const Bytes meta = AfterVersion(box.content);
      ReadPrimary(meta, layout);
      const std::optional<Box> pitm = Child(meta, "pitm");
      const std::optional<std::uint32_t> primary = pitm ? PrimaryItem(*pitm) : std::nullopt;
      if (primary) ReadCanvas(file, meta, *primary, layout);
    }
  }
  return layout;
}

}  // namespace image
