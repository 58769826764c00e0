// ReadHeifLayout over small box sequences made here, one table: what it finds
// of the primary item (its geometry properties in their order, its coded
// chroma and size), of a grid's canvas, and that damaged boxes count as
// absent rather than fail.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "image/codecs/heif_boxes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using image::CodedChroma;
using image::HeifLayout;
using image::HeifTransform;

// Appends `value` big-endian in `bytes` bytes, most significant first, dropping any higher bits;
// Put(out, 0x0102, 2) appends 0x01 then 0x02.
void Put(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Box layout: a 32-bit size that counts the 8-byte header plus the content, then the
// four-character type; an Irot box with its one byte has size 9.
Bytes Box(const char* type, const Bytes& content) {
  Bytes box;
  Put(box, 8 + content.size(), 4);
  box.insert(box.end(), type, type + 4);
  return Join({box, content});
}

// The first word holds the version in its top byte and zero flags.
Bytes FullBox(const char* type, int version, const Bytes& content) {
  Bytes body;
  Put(body, static_cast<std::uint64_t>(version) << 24, 4);
  return Box(type, Join({body, content}));
}

// A version 2 item entry: a 16-bit item ID, a zero protection index, the item type, then an empty
// name closed by a zero byte.
Bytes Infe(int id, const char* type) {
  Bytes content;
  Put(content, static_cast<std::uint64_t>(id), 2);
  Put(content, 0, 2);
  content.insert(content.end(), type, type + 4);
  content.push_back(0);
  return FullBox("infe", 2, content);
}

// Items 1 (of `primaryType`, the primary) and 2 (an hvc1 picture).
Bytes Items(const char* primaryType, const char* secondType = "hvc1") {
  Bytes entries;
  // Entry count 2 in 16 bits, the width version 0 of iinf uses.
  Put(entries, 2, 2);
  return FullBox("iinf", 0, Join({entries, Infe(1, primaryType), Infe(2, secondType)}));
}

// Each item with the 1-based indices of its properties, in that order.
Bytes Ipma(const std::vector<std::pair<int, std::vector<int>>>& items) {
  // Version 0 with zero flags: 16-bit item IDs and one byte per association, whose top bit is the
  // essential flag and whose low seven bits are the index, so 0x81 below is index 1 marked
  // essential.
  Bytes content;
  Put(content, items.size(), 4);
  for (const auto& [item, indices] : items) {
    Put(content, static_cast<std::uint64_t>(item), 2);
    content.push_back(static_cast<std::uint8_t>(indices.size()));
    for (const int index : indices) content.push_back(static_cast<std::uint8_t>(index));
  }
  return FullBox("ipma", 0, content);
}

// The pitm names item 1 as primary; `more` carries boxes such as iloc, idat and iref after iprp.
Bytes Meta(const Bytes& items, const Bytes& properties, const Bytes& ipma, const Bytes& more = {}) {
  Bytes pitm;
  Put(pitm, 1, 2);
  return FullBox("meta", 0,
                 Join({FullBox("pitm", 0, pitm), items, Box("iprp", Join({Box("ipco", properties), ipma})), more}));
}

Bytes Irot(int quarters) { return Box("irot", {static_cast<std::uint8_t>(quarters)}); }
Bytes Imir(int axis) { return Box("imir", {static_cast<std::uint8_t>(axis)}); }
// Four 32-bit fractions: width/1, height/1, horizontal offset/2, vertical offset/2, negatives
// stored in two's complement, 32 bytes in all.
Bytes Clap(std::int32_t width, std::int32_t height, std::int32_t horizontal, std::int32_t vertical) {
  Bytes content;
  for (const std::int32_t v : {width, 1, height, 1, horizontal, 2, vertical, 2}) {
    Put(content, static_cast<std::uint32_t>(v), 4);
  }
  return Box("clap", content);
}

HeifTransform Turn(int quarters) { return {.kind = HeifTransform::Kind::Rotate, .quarterTurns = quarters}; }
HeifTransform Mirror(bool topToBottom) { return {.kind = HeifTransform::Kind::Mirror, .topToBottom = topToBottom}; }
// Holds the same numerators and denominators Clap writes, so a parsed clap can compare equal.
HeifTransform Crop(std::int64_t width, std::int64_t height, std::int64_t horizontal, std::int64_t vertical) {
  return {.kind = HeifTransform::Kind::Crop,
          .width = {width, 1},
          .height = {height, 1},
          .horizontal = {horizontal, 2},
          .vertical = {vertical, 2}};
}

// An HEVC sequence parameter set coding a width x height picture: no sub
// layers, a profile of zeros, 4:2:0; emulation prevention bytes put in.
Bytes Sps(std::uint64_t width, std::uint64_t height) {
  std::vector<bool> bits;
  const auto put = [&bits](std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0);
  };
  const auto golomb = [&put](std::uint64_t value) {
    // Unsigned Exp-Golomb: length - 1 zeros, then value + 1 in length bits; value 1 gives 0, 1, 0.
    const int length = static_cast<int>(std::bit_width(value + 1));
    put(0, length - 1);
    put(value + 1, length);
  };
  // A 4-bit parameter set id of 0, zero sub layers, and the temporal id nesting flag set.
  put(0, 4), put(0, 3), put(1, 1);
  for (int i = 0; i < 3; ++i) put(0, 32);  // the general profile, tier and level
  // The set's own id 0, chroma_format_idc 1 (4:2:0), then the width and height in luma samples.
  golomb(0), golomb(1), golomb(width), golomb(height);
  put(1, 1);  // the rest of the set is not read
  while (bits.size() % 8 != 0) bits.push_back(false);
  // The two-byte NAL header of an SPS: type 33, layer 0, temporal id plus one equal to 1.
  Bytes nal{0x42, 0x01};
  int zeros = 0;
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t byte = 0;
    for (std::size_t b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>(byte << 1 | (bits[i + b] ? 1 : 0));
    // After two zero bytes, any byte of 0 to 3 is preceded by a 3, as the profile's zero bytes
    // would otherwise read as a start code.
    if (zeros == 2 && byte <= 3) nal.push_back(3), zeros = 0;
    nal.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return nal;
}

// An hvcC of that chroma_format_idc, with one SPS when given.
Bytes Hvcc(int chromaIdc, const Bytes& sps = {}) {
  // A 22-byte zero header whose byte 16 carries chroma_format_idc in its low two bits, with the
  // reserved bits above set.
  Bytes content(22, 0);
  content[16] = static_cast<std::uint8_t>(0xFC | chromaIdc);
  content.push_back(sps.empty() ? 0 : 1);
  if (!sps.empty()) {
    // One array: NAL type 33, a count of one, then the 16-bit length and the unit.
    content.push_back(33);
    Put(content, 1, 2);
    Put(content, sps.size(), 2);
    content.insert(content.end(), sps.begin(), sps.end());
  }
  return Box("hvcC", content);
}

// A grid's description (rows, columns, 16-bit sizes) in idat, and item 1
// deriving from item 2.
Bytes GridParts(int width, int height, int tile = 2) {
  // Version 0, flags 0 (16-bit sizes), rows - 1 and columns - 1 both 0: a single tile on a width x
  // height canvas.
  Bytes grid{0, 0, 0, 0};
  Put(grid, static_cast<std::uint64_t>(width), 2);
  Put(grid, static_cast<std::uint64_t>(height), 2);
  Bytes iloc{0x44, 0x00};  // 32-bit offsets and lengths; version 1: construction method
  Put(iloc, 1, 2);
  // One item, ID 1, construction method 1 (idat), data reference 0, one extent at offset 0 with
  // the grid's 8 bytes.
  Put(iloc, 1, 2), Put(iloc, 1, 2), Put(iloc, 0, 2), Put(iloc, 1, 2), Put(iloc, 0, 4), Put(iloc, grid.size(), 4);
  Bytes dimg;
  // From item 1, one reference, to item `tile`; 9 names no item.
  Put(dimg, 1, 2), Put(dimg, 1, 2), Put(dimg, static_cast<std::uint64_t>(tile), 2);
  return Join({FullBox("iloc", 1, iloc), Box("idat", grid), FullBox("iref", 0, Box("dimg", dimg))});
}

struct Case {
  const char* name;
  std::function<Bytes()> file;
  std::function<void(HeifLayout&)> expect;  // changes to the empty layout
};

// Each case's expectation is given as its differences from a default HeifLayout, so an untouched
// lambda expects nothing found.
const Case kCases[] = {
    {"Empty", [] { return Bytes{}; }, [](HeifLayout&) {}},
    {"SequenceBox", [] { return Box("moov", {}); }, [](HeifLayout& l) { l.sequence = true; }},
    {"OneTurn",
     [] {
       return Meta(Items("hvc1"), Irot(1), Ipma({{1, {1}}}));
     },
     [](HeifLayout& l) {
       l.primaryTransformed = true;
       l.transforms = {Turn(1)};
     }},
    {"CropTurnMirrorInTheirOrder",
     [] {
       return Meta(Items("hvc1"), Join({Clap(40, 30, 8, -6), Irot(3), Imir(1)}), Ipma({{1, {1, 2, 3}}}));
     },
     [](HeifLayout& l) {
       l.primaryTransformed = true;
       l.transforms = {Crop(40, 30, 8, -6), Turn(3), Mirror(false)};
     }},
    {"OrderIsTheAssociationsNotTheBoxes",
     [] {
       // The properties sit as irot (1) then imir (2), but the association lists 2 first, so the
       // mirror comes first; axis 0 is expected as a mirror top to bottom.
       return Meta(Items("hvc1"), Join({Irot(2), Imir(0)}), Ipma({{1, {2, 1}}}));
     },
     [](HeifLayout& l) {
       l.primaryTransformed = true;
       l.transforms = {Mirror(true), Turn(2)};
     }},
    {"CropAloneIsNoTurn",
     [] {
       // A crop alone leaves primaryTransformed unset, unlike a turn.
       return Meta(Items("hvc1"), Clap(10, 10, 0, 0), Ipma({{1, {1}}}));
     },
     [](HeifLayout& l) { l.transforms = {Crop(10, 10, 0, 0)}; }},
    {"AnotherItemsTurnIsNotThePrimarys",
     [] {
       return Meta(Items("hvc1"), Irot(1), Ipma({{2, {1}}}));
     },
     [](HeifLayout&) {}},
    {"EssentialBitAndIndicesOutOfRange",
     [] {
       // Index 0 and index 7 name no property, as ipco holds one, and are skipped; 0x81 still
       // reaches the turn.
       return Meta(Items("hvc1"), Irot(1), Ipma({{1, {0, 0x81, 7}}}));
     },
     [](HeifLayout& l) {
       l.primaryTransformed = true;
       l.transforms = {Turn(1)};
     }},
    {"ShortPropertiesAreLeftOut",
     [] {
       // An irot with no byte and a clap one byte short of the 32 Clap writes.
       return Meta(Items("hvc1"), Join({Box("irot", {}), Box("clap", Bytes(31))}), Ipma({{1, {1, 2}}}));
     },
     [](HeifLayout&) {}},
    {"HevcChromaAndCodedSize",
     [] {
       return Meta(Items("hvc1"), Hvcc(2, Sps(4032, 3024)), Ipma({{1, {1}}}));
     },
     [](HeifLayout& l) {
       l.codedChroma = CodedChroma::Yuv422;
       l.largestCodedPixels = 4032ull * 3024;
     }},
    {"Av1Chroma",
     [] {
       // The third av1C byte 0x0C sets both chroma subsampling bits, which is 4:2:0.
       return Meta(Items("av01"), Box("av1C", {0x81, 0x00, 0x0C, 0}), Ipma({{1, {1}}}));
     },
     [](HeifLayout& l) { l.codedChroma = CodedChroma::Yuv420; }},
    {"GridCanvasAndItsTilesCodedSize",
     [] {
       // The hvcC is associated with the tile, item 2, not the grid: chroma and coded size come
       // from the tile, the canvas from idat.
       return Meta(Items("grid"), Hvcc(1, Sps(512, 512)), Ipma({{2, {1}}}), GridParts(1000, 700));
     },
     [](HeifLayout& l) {
       l.codedChroma = CodedChroma::Yuv420;
       l.largestCodedPixels = 512 * 512;
       l.canvasPixels = 1000 * 700;
     }},
    {"GridOfAnItemThatIsNoPicture", [] { return Meta(Items("grid", "Exif"), {}, Ipma({}), GridParts(64, 64)); },
     [](HeifLayout& l) {
       // Item 2 is of type Exif, so the tile reference reaches no picture.
       l.canvasPixels = 64 * 64;
       l.canvasUnreadable = true;
     }},
    {"GridOfAMissingItem", [] { return Meta(Items("grid"), {}, Ipma({}), GridParts(64, 64, 9)); },
     [](HeifLayout& l) {
       l.canvasPixels = 64 * 64;
       l.canvasUnreadable = true;
     }},
    {"ASecondMetaIsMarkedAndOnlyTheFirstIsRead",
     [] {
       return Join({Meta(Items("hvc1"), {}, Ipma({})), Meta(Items("hvc1"), Irot(1), Ipma({{1, {1}}}))});
     },
     [](HeifLayout& l) { l.metaTwice = true; }},
    {"BoxLongerThanTheFile",
     [] {
       Bytes meta = Meta(Items("hvc1"), Irot(1), Ipma({{1, {1}}}));
       // The size's low byte is raised by one, so meta claims a byte past the end and is read as
       // absent.
       meta[3] = static_cast<std::uint8_t>(meta[3] + 1);
       return meta;
     },
     [](HeifLayout&) {}},
};

// Lets gtest print a case by its name rather than dump a struct holding std::function members.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadHeifLayoutTable : public testing::TestWithParam<Case> {};

TEST_P(ReadHeifLayoutTable, FindsWhatTheBoxesSay) {
  HeifLayout expected;
  GetParam().expect(expected);
  const HeifLayout layout = image::ReadHeifLayout(GetParam().file());
  EXPECT_EQ(layout.primaryTransformed, expected.primaryTransformed);
  EXPECT_EQ(layout.sequence, expected.sequence);
  EXPECT_EQ(layout.largestCodedPixels, expected.largestCodedPixels);
  EXPECT_EQ(layout.canvasPixels, expected.canvasPixels);
  EXPECT_EQ(layout.canvasUnreadable, expected.canvasUnreadable);
  EXPECT_EQ(layout.metaTwice, expected.metaTwice);
  EXPECT_EQ(layout.codedChroma, expected.codedChroma);
  // Transforms are compared as a whole; only their count is printed on failure.
  EXPECT_TRUE(layout.transforms == expected.transforms) << layout.transforms.size() << " transforms";
}

INSTANTIATE_TEST_SUITE_P(Boxes, ReadHeifLayoutTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           // The case names become test names, so they stay single identifiers
                           // without spaces.
                           return std::string(param_info.param.name);
                         });

// Every cut of a file with every part is read without fault (what is cut
// counts as absent).
TEST(ReadHeifLayout, EveryCutOfAFileIsReadWithoutFault) {
  // ipco order is hvcC, clap, irot, imir: the grid takes indices 2 to 4, the tile index 1.
  const Bytes file = Join({Box("ftyp", {'h', 'e', 'i', 'c'}),
                           Meta(Items("grid"), Join({Hvcc(1, Sps(64, 64)), Clap(8, 8, 0, 0), Irot(1), Imir(0)}),
                                Ipma({{1, {2, 3, 4}}, {2, {1}}}), GridParts(64, 64))});
  // Every prefix from empty to whole; only a return without fault is checked.
  for (std::size_t size = 0; size <= file.size(); ++size) {
    image::ReadHeifLayout(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  // The whole file yields the grid's crop, turn and mirror.
  EXPECT_EQ(image::ReadHeifLayout(file).transforms.size(), 3u);
}

}  // namespace
