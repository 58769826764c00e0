/*
 * Tests the JPEG decoder. Whole decodes of small embedded fixtures check where pixels and channels
 * land, and ReadJpegInfo is checked to need only the header. A forged frame size must be refused,
 * and malformed inputs must raise CodecError with a printable message. The banded JpegReader must
 * match a whole decode and fail only when it reaches cut data. Damage between segments must decode
 * to the undamaged pixels with a note, while damage to scan data stays an error. Byte edits are
 * placed with offsets from ReadJfifHeader or by walking the segments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/jpeg_encode.h"
#include "tests/support/channels.h"
#include "tests/support/files.h"
#include "tests/support/jfif_header.h"
#include "tests/support/photos.h"

// Small fixtures from data/, compiled in like the real assets.
namespace assets::embedded {
std::span<const std::uint8_t> GreyRampJpeg();
std::span<const std::uint8_t> RedGreenBlueJpeg();
}  // namespace assets::embedded

namespace {

using Buffer = std::vector<std::uint8_t>;
using namespace image::testing;

// Returns an owned vector, so a test can edit the bytes without touching the read-only embedded
// span.
Buffer Copy(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The span's first() needs count to be no larger than its size, so this only ever makes files
// shorter than the source.
Buffer FirstBytes(std::span<const std::uint8_t> bytes, std::size_t count) { return Copy(bytes.first(count)); }

Buffer SourcePhoto() { return Copy(assets::SourcePhoto()); }

// Writes a big-endian 16-bit field, the order JPEG headers use; for example 65000 is written as
// 0xFD then 0xE8. Using at() makes an offset past the end throw instead of writing out of bounds.
void PutWord(Buffer& b, std::size_t at, int value) {
  b.at(at) = static_cast<std::uint8_t>(value >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(value & 0xFF);
}

// A one-component file must expand to equal red, green and blue with full alpha at every pixel.
TEST(JpegDecode, GreyPictureDecodesToOpaqueNeutralColour) {
  const image::Surface s = image::DecodeJpeg(assets::embedded::GreyRampJpeg());
  ASSERT_EQ(s.Width(), 16);
  ASSERT_EQ(s.Height(), 8);
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const image::Pixel p = s.Row(y)[x];
      EXPECT_EQ(Alpha(p), 0xFF) << x << ", " << y;
      EXPECT_EQ(Red(p), Green(p)) << x << ", " << y;
      EXPECT_EQ(Green(p), Blue(p)) << x << ", " << y;
    }
  }
  // The ramp runs from white on the left to black on the right.
  EXPECT_GT(Red(s.Row(4)[0]), 230);
  EXPECT_LT(Red(s.Row(4)[15]), 25);
}

TEST(JpegDecode, GreyPictureInfoHasOneComponent) {
  const image::JpegInfo info = image::ReadJpegInfo(assets::embedded::GreyRampJpeg());
  EXPECT_EQ(info.width, 16);
  EXPECT_EQ(info.height, 8);
  EXPECT_EQ(info.components, 1);
  EXPECT_FALSE(info.progressive);
}

// Three 16 x 16 blocks, pure red, green and blue: each channel must land in
// its own byte of the stored pixel.
TEST(JpegDecode, ChannelsLandInTheirPlaces) {
  const image::Surface s = image::DecodeJpeg(assets::embedded::RedGreenBlueJpeg());
  ASSERT_EQ(s.Width(), 48);
  ASSERT_EQ(s.Height(), 16);
  struct Block {
    int x;
    int red, green, blue;
  };
  // Sampling at x 8, 24 and 40 on row 8 reads the centre of each block, away from the ringing at
  // the block edges, with a tolerance of 8.
  for (const Block& b : {Block{8, 255, 0, 0}, Block{24, 0, 255, 0}, Block{40, 0, 0, 255}}) {
    const image::Pixel p = s.Row(8)[b.x];
    EXPECT_EQ(Alpha(p), 0xFF);
    EXPECT_NEAR(Red(p), b.red, 8) << "block at " << b.x;
    EXPECT_NEAR(Green(p), b.green, 8) << "block at " << b.x;
    EXPECT_NEAR(Blue(p), b.blue, 8) << "block at " << b.x;
  }
}

// Every row lands in its own place, whatever the height: the decoder hands
// out several rows per call and the last call of a picture gets fewer.
TEST(JpegDecode, RowsLandInTheirPlaces) {
  // The heights straddle multiples of 8 and 16, so the last call can return a short batch of rows
  // or a single row.
  for (const int height : {1, 15, 16, 17, 61, 423}) {
    SCOPED_TRACE(::testing::Message() << height << " rows");
    // A band of 8 rows per step of grey, dark to light, so that each row's
    // place shows in its value and the blocks' edges blur nothing.
    image::Surface ramp(24, height);
    for (int y = 0; y < height; ++y) {
      // Each band of 8 rows matches one block row, so every block is flat. For height 61, (61-1)/8
      // is 7 and band 7 gets 16+200=216. For height 1 the max() keeps the divisor at 1, so the
      // single row is 16.
      const auto grey = static_cast<std::uint8_t>(16 + (y / 8) * 200 / std::max(1, (height - 1) / 8));
      for (int x = 0; x < ramp.Width(); ++x) ramp.SetPixel(x, y, image::Rgb{grey, grey, grey});
    }
    // Quality 100 keeps the error small enough for the tolerance of 6.
    const image::Surface decoded = image::DecodeJpeg(image::EncodeJpeg(ramp, 100));
    ASSERT_EQ(decoded.Height(), height);
    for (int y = 0; y < height; ++y) {
      // Column 12 is the middle of the 24-pixel width.
      EXPECT_NEAR(Red(decoded.Row(y)[12]), Red(ramp.Row(y)[12]), 6) << "row " << y;
    }
  }
}

TEST(JpegDecode, InfoNeedsOnlyTheHeader) {
  const Buffer photo = SourcePhoto();
  const std::size_t scan = ReadJfifHeader(photo).scan_data_offset;
  // Cutting the file at the scan start shows that the info comes from the headers alone. 371 x 468
  // is the source photo's size.
  const image::JpegInfo info = image::ReadJpegInfo(FirstBytes(photo, scan));
  EXPECT_EQ(info.width, 371);
  EXPECT_EQ(info.height, 468);
}

// A forged frame header must not make the decoder reserve memory for it.
TEST(JpegDecode, RefusesAnAbsurdSizeBeforeDecoding) {
  Buffer photo = SourcePhoto();
  const std::size_t frame = ReadJfifHeader(photo).frame_offset;
  // Counted from the frame marker: 2 bytes of marker, 2 of length and 1 of precision put the
  // height at +5 and the width at +7.
  PutWord(photo, frame + 5, 65000);  // height
  PutWord(photo, frame + 7, 65000);  // width
  // The header reader still reports the forged size. The refusal must come from DecodeJpeg, and
  // its message must name that size.
  EXPECT_EQ(image::ReadJpegInfo(photo).width, 65000);
  try {
    image::DecodeJpeg(photo);
    FAIL() << "decoded a 65000 x 65000 picture";
  } catch (const image::CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("65000 x 65000"), std::string::npos) << e.what();
  }
}

// make builds each input only when its test runs, so any file reading happens inside that test.
struct BadInput {
  const char* name;
  std::function<Buffer()> make;
};

const BadInput kBadInputs[] = {
    {"Empty", [] { return Buffer{}; }},
    {"Text", [] { return Buffer{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}; }},
    {"PngSignature", [] { return Buffer{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}; }},
    {"StartMarkerOnly",
     [] {
       // The start-of-image marker alone, with nothing after it.
       return Buffer{0xFF, 0xD8};
     }},
    {"CutInHeader", [] { return FirstBytes(assets::SourcePhoto(), 100); }},
    {"CutAfterHeader",
     [] {
       const Buffer photo = SourcePhoto();
       // The headers are intact, but the scan has no data at all.
       return FirstBytes(photo, ReadJfifHeader(photo).scan_data_offset);
     }},
    {"CutHalfway", [] { return FirstBytes(assets::SourcePhoto(), assets::SourcePhoto().size() / 2); }},
    {"CutBeforeEndMarker", [] { return FirstBytes(assets::SourcePhoto(), assets::SourcePhoto().size() - 2); }},
    {"ProgressiveCutHalfway", [] { return FirstBytes(assets::DemoPicture(4), assets::DemoPicture(4).size() / 2); }},
    {"EndMarkerInsideScan",
     [] {
       Buffer photo = SourcePhoto();
       const std::size_t middle = photo.size() / 2;
       // 0xFF 0xD9 is the end-of-image marker, written into the middle of the entropy-coded data.
       photo.at(middle) = 0xFF;
       photo.at(middle + 1) = 0xD9;
       return photo;
     }},
    {"ScanDataOverwritten",
     [] {
       Buffer photo = SourcePhoto();
       const std::size_t start = ReadJfifHeader(photo).scan_data_offset + 1000;
       // Zeroes 2000 bytes starting 1000 bytes past the scan start.
       std::fill_n(photo.begin() + static_cast<std::ptrdiff_t>(start), 2000, std::uint8_t{0x00});
       return photo;
     }},
    {"TwelveBitPrecision",
     [] {
       Buffer photo = SourcePhoto();
       // The byte at +4 from the frame marker is the sample precision; 12 replaces the usual 8.
       photo.at(ReadJfifHeader(photo).frame_offset + 4) = 12;
       return photo;
     }},
    {"ZeroWidth",
     [] {
       Buffer photo = SourcePhoto();
       PutWord(photo, ReadJfifHeader(photo).frame_offset + 7, 0);
       return photo;
     }},
};

// Gives gtest the case's name to print instead of a byte dump of the struct.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class JpegDecodeBadInput : public testing::TestWithParam<BadInput> {};

// The message must run past the prefix, start with it, and hold only printable ASCII from space to
// tilde, so no raw input bytes or control characters leak into it.
void ExpectReadableMessage(const image::CodecError& e) {
  const std::string message = e.what();
  const std::string prefix = "cannot decode JPEG: ";
  ASSERT_GT(message.size(), prefix.size()) << message;
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char ch) { return ch >= ' ' && ch <= '~'; })) << message;
}

TEST_P(JpegDecodeBadInput, DecodeThrowsCodecErrorWithAReadableMessage) {
  const Buffer data = GetParam().make();
  try {
    const image::Surface s = image::DecodeJpeg(data);
    FAIL() << "decoded a " << s.Width() << " x " << s.Height() << " picture";
  } catch (const image::CodecError& e) {
    ExpectReadableMessage(e);
  }
}

// Entry names become test names, so each must be unique and a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(All, JpegDecodeBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& param_info) {
                           return std::string(param_info.param.name);
                         });

class JpegInfoBadInput : public testing::TestWithParam<Buffer> {};

TEST_P(JpegInfoBadInput, ThrowsCodecErrorWithAReadableMessage) {
  try {
    const image::JpegInfo info = image::ReadJpegInfo(GetParam());
    FAIL() << "read a " << info.width << " x " << info.height << " header";
  } catch (const image::CodecError& e) {
    ExpectReadableMessage(e);
  }
}

// Empty input, a GIF signature, a start marker alone, and a header cut at 100 bytes must all throw
// from ReadJpegInfo.
INSTANTIATE_TEST_SUITE_P(All, JpegInfoBadInput,
                         testing::Values(Buffer{}, Buffer{'G', 'I', 'F', '8', '9', 'a'}, Buffer{0xFF, 0xD8},
                                         FirstBytes(assets::SourcePhoto(), 100)));

// The reader in bands of any height gives the pixels the whole decode gives:
// baseline, progressive, grey and CMYK files.
TEST(JpegReader, BandsGiveTheWholePicture) {
  // Covers baseline, progressive, greyscale and CMYK decoding paths.
  const Buffer files[] = {
      ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.jpg"),
      ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.progressive.jpg"),
      Copy(assets::embedded::GreyRampJpeg()),
      ReadBytes(image::testing::PhotoDir() / "chelsea_cmyk.jpg"),
  };
  for (const Buffer& file : files) {
    const image::Surface whole = image::DecodeJpeg(file);
    // A band of 7 rows does not divide the block rows. Height + 5 asks for more rows than exist,
    // so one call returns the whole picture.
    for (const int rows : {1, 7, 16, 100, whole.Height() + 5}) {
      SCOPED_TRACE(std::to_string(whole.Width()) + " x " + std::to_string(whole.Height()) + " in bands of " +
                   std::to_string(rows));
      image::JpegReader reader(file, image::kDefaultMaxPixels, nullptr);
      ASSERT_EQ(reader.Width(), whole.Width());
      ASSERT_EQ(reader.Height(), whole.Height());
      // The same band is reused on every call. ReadRows writes from its top row and returns how
      // many rows it filled.
      image::Surface band = image::Surface::ForOverwrite(whole.Width(), rows);
      for (int top = 0; top < whole.Height();) {
        const int got = reader.ReadRows(band);
        // Every call fills the band except the last, which gets the remainder; for example, a
        // height of 20 in bands of 7 gives 7, 7 and then 6.
        ASSERT_EQ(got, std::min(rows, whole.Height() - top));
        for (int y = 0; y < got; ++y) {
          ASSERT_TRUE(std::equal(band.Row(y), band.Row(y) + band.Width(), whole.Row(top + y))) << "row " << top + y;
        }
        top += got;
      }
      // Once the picture is finished, further calls return 0.
      EXPECT_EQ(reader.ReadRows(band), 0);
    }
  }
}

// A file cut short fails in the band that reaches the cut, not before.
TEST(JpegReader, ACutFileFailsWhereTheDataEnds) {
  const Buffer whole = ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.jpg");
  // Three quarters of the file keeps the headers and enough scan data for the first band.
  const Buffer cut = FirstBytes(whole, whole.size() * 3 / 4);
  image::JpegReader reader(cut, image::kDefaultMaxPixels, nullptr);
  image::Surface band = image::Surface::ForOverwrite(reader.Width(), 16);
  EXPECT_EQ(reader.ReadRows(band), 16);
  try {
    // Reads until a call throws. Returning 0 without an error means the cut went unnoticed.
    while (reader.ReadRows(band) > 0) {
    }
    FAIL() << "read to the end";
  } catch (const image::CodecError& e) {
    ExpectReadableMessage(e);
  }
}

// Damage outside the picture data, as editors and cut metadata leave it:
// the picture is whole and its pixels are the undamaged file's, with a note
// that says what was skipped. Damage to the picture data stays an error.
namespace damage {

// The offset of the first segment with that marker, walking the segments
// from the start of the file.
std::size_t SegmentAt(const Buffer& jpeg, int marker) {
  // Starts after the 2-byte start marker. Each segment's length counts itself but not its 2 marker
  // bytes, hence 2 + length. Only markers that come before the scan data can be found.
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at + 1] == marker) return at;
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  throw std::runtime_error("no such segment");
}

void InsertAt(Buffer& jpeg, std::size_t at, const Buffer& bytes) {
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// A segment of that marker whose length field counts `counted` bytes of
// `content` (the rest, if any, left behind as stray bytes).
Buffer Segment(int marker, const Buffer& content, std::size_t counted) {
  // The length field is counted + 2; for example, counted 5 gives 7. Content past the counted
  // bytes is read as stray bytes after the segment.
  Buffer segment{0xFF, static_cast<std::uint8_t>(marker), 0, 0};
  PutWord(segment, 2, static_cast<int>(counted + 2));
  segment.insert(segment.end(), content.begin(), content.end());
  return segment;
}

const Buffer kAdobe{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
// "Exif\0\0", a big-endian TIFF header whose first directory lies far past the end.
const Buffer kBrokenExif{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0x7F, 0xFF, 0xFF, 0xF0, 0xDE, 0xAD};

struct Case {
  const char* name;
  std::function<void(Buffer&)> damage;
  // true: the decode must match the undamaged file's pixels.
  bool whole;  // false: refused
};

const Case kCases[] = {
    {"StrayBytesBeforeAMarker",
     [](Buffer& j) {
       // Inserts bytes between two segments, just before the quantization-table marker.
       InsertAt(j, SegmentAt(j, 0xDB), {0x00, 0x13, 0x37, 0x00});
     },
     true},
    {"StrayBytesBeforeTheFrame", [](Buffer& j) { InsertAt(j, SegmentAt(j, 0xC0), {0x0A}); }, true},
    {"CutAdobeSegment", [](Buffer& j) { InsertAt(j, SegmentAt(j, 0xDB), Segment(0xEE, kAdobe, 5)); }, true},
    {"ExifSegmentShorterThanItsContent",
     [](Buffer& j) { InsertAt(j, SegmentAt(j, 0xDB), Segment(0xE1, kBrokenExif, kBrokenExif.size() - 3)); }, true},
    {"BrokenExifStructure",
     [](Buffer& j) { InsertAt(j, SegmentAt(j, 0xDB), Segment(0xE1, kBrokenExif, kBrokenExif.size())); }, true},
    // After the scan they look as corrupt scan data leaves them: an error.
    {"StrayBytesAfterTheScan",
     [](Buffer& j) {
       // Inserts bytes before the last two bytes, the end marker, which puts them after the scan
       // data.
       InsertAt(j, j.size() - 2, {0x12, 0x34, 0x56});
     },
     false},
    {"TruncatedScan", [](Buffer& j) { j.resize(j.size() * 2 / 3); }, false},
    {"ScanCutAndEnded",
     [](Buffer& j) {
       j.resize(j.size() * 2 / 3);
       j.insert(j.end(), {0xFF, 0xD9});
     },
     false},
    {"CorruptScanData",
     [](Buffer& j) {
       // Fills 64 bytes with 0xFF, starting 200 bytes past the start-of-scan marker.
       const std::size_t scan = SegmentAt(j, 0xDA) + 200;
       std::fill_n(j.begin() + static_cast<std::ptrdiff_t>(scan), 64, std::uint8_t{0xFF});
     },
     false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class JpegDamage : public testing::TestWithParam<Case> {};

TEST_P(JpegDamage, DamageOutsideThePictureIsANoteAndInsideItAnError) {
  const Buffer whole = ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.jpg");
  Buffer damaged = whole;
  GetParam().damage(damaged);
  image::PhotoMetadata metadata;
  if (!GetParam().whole) {
    EXPECT_THROW(image::DecodeJpeg(damaged, image::kDefaultMaxPixels, metadata), image::CodecError);
    return;
  }
  // The reference pixels come from the file before damage.
  const image::Surface expected = image::DecodeJpeg(whole);
  const image::Surface decoded = image::DecodeJpeg(damaged, image::kDefaultMaxPixels, metadata);
  ASSERT_EQ(decoded.Width(), expected.Width());
  ASSERT_EQ(decoded.Height(), expected.Height());
  for (int y = 0; y < decoded.Height(); ++y) {
    ASSERT_TRUE(std::equal(decoded.Row(y), decoded.Row(y) + decoded.Width(), expected.Row(y))) << "row " << y;
  }
  // None of the damages may yield a turn: the broken Exif must fall back to Upright.
  EXPECT_EQ(metadata.orientation, image::Orientation::Upright);
  // Every other whole case leaves bytes outside any segment's counted length, while
  // BrokenExifStructure's segment is sized correctly. So only that case has an empty note.
  const bool stray = std::string(GetParam().name) != "BrokenExifStructure";
  if (stray) {
    EXPECT_NE(metadata.note.find("extraneous bytes"), std::string::npos) << metadata.note;
  } else {
    EXPECT_EQ(metadata.note, "");
  }
  // The reader in bands tells the same.
  image::JpegReader reader(damaged, image::kDefaultMaxPixels, nullptr);
  image::Surface band = image::Surface::ForOverwrite(reader.Width(), 64);
  while (reader.ReadRows(band) > 0) {
  }
  EXPECT_EQ(reader.Note(), metadata.note);
}

INSTANTIATE_TEST_SUITE_P(All, JpegDamage, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(JpegDamage, ManyStrayPlacesAreCountedInOneNote) {
  Buffer jpeg = ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.jpg");
  // Two stray places, one byte before the frame and two before a quantization table. The note
  // quotes one of them and counts the other.
  InsertAt(jpeg, SegmentAt(jpeg, 0xC0), {0x01});
  InsertAt(jpeg, SegmentAt(jpeg, 0xDB), {0x02, 0x03});
  image::PhotoMetadata metadata;
  image::DecodeJpeg(jpeg, image::kDefaultMaxPixels, metadata);
  EXPECT_EQ(metadata.note,
            "damaged data outside the picture skipped (Corrupt JPEG data: 2 extraneous bytes before marker 0xdb), "
            "1 more like it");
}

}  // namespace damage

}  // namespace
