// The update in bands of rows against the whole update, bit for bit, for
// turns that keep the rows in order (the photo's rows a band at a time too)
// and for those that do not (the whole photo for every band).
#include "image/core/banded_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "image/core/update_pipeline.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

// Rows [top, top + rows) of a surface.
Surface RowsOf(const Surface& picture, int top, int rows) {
  Surface band = Surface::ForOverwrite(picture.Width(), rows);
  for (int y = 0; y < rows; ++y) std::copy_n(picture.Row(top + y), picture.Width(), band.Row(y));
  return band;
}

void PutRows(const Surface& band, int top, Surface& picture) {
  for (int y = 0; y < band.Height(); ++y) std::copy_n(band.Row(y), band.Width(), picture.Row(top + y));
}

struct BandCase {
  int width, height;
  float angle;
  std::int32_t shift;
  int bandRows;
};

// The photo's rows a band needs: where rows stay in order only those the
// band's rows come from, so that nothing beyond them is read; else the whole
// photo.
Surface PhotoRowsFor(const BandedUpdate& banded, const Surface& photo, int top, int rows, int& first) {
  if (!banded.RowsInOrder()) {
    first = 0;
    return photo;
  }
  first = photo.Height();
  int last = -1;
  for (int y = top; y < top + rows; ++y) {
    const int source = banded.PhotoRowOf(y);
    if (source < 0) continue;  // white
    EXPECT_LE(std::abs(source - y), 1) << "row " << y;
    first = std::min(first, source);
    last = std::max(last, source);
  }
  return last < 0 ? Surface(photo.Width(), 1) : RowsOf(photo, first, last - first + 1);
}

void ExpectBandsGiveTheWholeUpdate(const Surface& photo, const BandCase& c) {
  const std::optional<BandedUpdate> banded = BandedUpdate::For({c.width, c.height}, c.angle, c.shift);
  ASSERT_TRUE(banded.has_value());
  for (const Side side : {Side::Left, Side::Right}) {
    for (const bool fill : {false, true}) {
      Surface modified(c.width, c.height), result(c.width, c.height);
      RunUpdate(photo, modified, result, {c.angle, c.shift, side, fill});
      Surface bandedModified(c.width, c.height), bandedResult(c.width, c.height);
      for (int top = 0; top < c.height; top += c.bandRows) {
        const int rows = std::min(c.bandRows, c.height - top);
        int first = 0;
        const Surface photoRows = PhotoRowsFor(*banded, photo, top, rows, first);
        // Bands taller than the rows drawn, so that nothing beyond them is
        // written.
        Surface modifiedBand = Surface::ForOverwrite(c.width, rows + 1);
        Surface resultBand = Surface::ForOverwrite(c.width, rows + 1);
        banded->Modified(photoRows, first, top, rows, modifiedBand);
        banded->Result(modifiedBand, top, rows, side, fill, resultBand);
        PutRows(RowsOf(modifiedBand, 0, rows), top, bandedModified);
        PutRows(RowsOf(resultBand, 0, rows), top, bandedResult);
      }
      ASSERT_EQ(testing::DescribeMismatch(modified, bandedModified), "") << "modified";
      ASSERT_EQ(testing::DescribeMismatch(result, bandedResult), "")
          << (side == Side::Left ? "left" : "right") << (fill ? " with fill" : "");
    }
  }
}

TEST(BandedUpdate, BandsGiveTheWholeUpdateRowForRow) {
  std::mt19937 random(5763);
  const BandCase cases[] = {
      {2, 4, 0.0f, 0, 1},
      {2, 2, 0.0f, 1, 1},
      {3, 8, 0.0f, -1, 3},
      {16, 16, 0.0f, 0, 16},
      {371, 468, 0.0f, 0, 32},
      {371, 468, 0.0f, 7, 5},
      {372, 468, 0.0f, -186, 7},
      {372, 468, 0.0f, 186, 468},
      {33, 40, 0.0f, 16, 9},
      {34, 40, 0.0f, -17, 1},
      {640, 64, 0.0f, 100, 16},
      {5, 6, 0.0f, 2, 4},
      // Odd heights: the drawing squeezes the photo by a row (45, 469) or
      // stretches it by one (47, 3).
      {101, 45, 0.0f, 0, 32},
      {371, 469, 0.0f, 5, 7},
      {20, 47, 0.0f, -3, 1},
      {7, 3, 0.0f, 1, 2},
      // Turns: every band drawn from the whole photo, odd and even sizes,
      // wider and taller than high, bands of one row and of several.
      {371, 468, 0.1f, 0, 32},
      {372, 469, 0.1f, -5, 7},
      {371, 468, 30.0f, 12, 32},
      {300, 371, 30.0f, -40, 1},
      {371, 468, 90.0f, 0, 32},
      {468, 371, 90.0f, 9, 13},
      {371, 469, -135.0f, 0, 32},
      {372, 468, -135.0f, -60, 5},
      {371, 468, 180.0f, 0, 32},
      {372, 469, 180.0f, 3, 1},
      {7, 3, -37.5f, 1, 2},
      {2, 2, 45.0f, 0, 1},
  };
  for (const BandCase& c : cases) {
    for (const bool noise : {false, true}) {
      std::ostringstream label;
      label << c.width << "x" << c.height << " turned " << c.angle << " shift " << c.shift << ", bands of "
            << c.bandRows << (noise ? ", noise" : ", coordinates");
      SCOPED_TRACE(label.str());
      const Surface photo =
          noise ? testing::NoisePhoto(c.width, c.height, random) : testing::CoordinatePhoto(c.width, c.height);
      ExpectBandsGiveTheWholeUpdate(photo, c);
    }
  }
}

// Rows move as they are, in order, only without a turn.
TEST(BandedUpdate, KeepsRowsInOrderOnlyWithoutATurn) {
  struct Case {
    int width, height;
    float angle;
    std::int32_t shift;
    bool inOrder;
  };
  const Case cases[] = {
      {5763, 8660, 0.0f, 0, true},  {5763, 8660, 0.0f, -40, true}, {371, 468, 0.0f, 3, true},
      {371, 469, 0.0f, 0, true},    {400, 300, 0.5f, 0, false},    {400, 300, 90.0f, 0, false},
      {400, 300, -3.7f, 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BandedUpdate::For({c.width, c.height}, c.angle, c.shift)->RowsInOrder(), c.inOrder)
        << c.width << "x" << c.height << " angle " << c.angle << " shift " << c.shift;
  }
}

}  // namespace
}  // namespace image
