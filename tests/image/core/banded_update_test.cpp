// The update in bands of rows against the whole update, bit for bit, wherever
// it applies; and where it does.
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
  std::int32_t shift;
  int bandRows;
};

TEST(BandedUpdate, BandsGiveTheWholeUpdateRowForRow) {
  std::mt19937 random(5763);
  const BandCase cases[] = {
      {2, 4, 0, 1},
      {2, 2, 1, 1},
      {3, 8, -1, 3},
      {16, 16, 0, 16},
      {371, 468, 0, 32},
      {371, 468, 7, 5},
      {372, 468, -186, 7},
      {372, 468, 186, 468},
      {33, 40, 16, 9},
      {34, 40, -17, 1},
      {640, 64, 100, 16},
      {5, 6, 2, 4},
      // Odd heights: the drawing squeezes the photo by a row (45, 469) or
      // stretches it by one (47, 3).
      {101, 45, 0, 32},
      {371, 469, 5, 7},
      {20, 47, -3, 1},
      {7, 3, 1, 2},
  };
  for (const BandCase& c : cases) {
    for (const bool noise : {false, true}) {
      std::ostringstream label;
      label << c.width << "x" << c.height << " shift " << c.shift << ", bands of " << c.bandRows
            << (noise ? ", noise" : ", coordinates");
      SCOPED_TRACE(label.str());
      const Surface photo =
          noise ? testing::NoisePhoto(c.width, c.height, random) : testing::CoordinatePhoto(c.width, c.height);
      const std::optional<BandedUpdate> banded = BandedUpdate::For({c.width, c.height}, 0.0f, c.shift);
      ASSERT_TRUE(banded.has_value());
      for (const Side side : {Side::Left, Side::Right}) {
        for (const bool fill : {false, true}) {
          Surface modified(c.width, c.height), result(c.width, c.height);
          RunUpdate(photo, modified, result, {0.0f, c.shift, side, fill});
          Surface bandedModified(c.width, c.height), bandedResult(c.width, c.height);
          for (int top = 0; top < c.height; top += c.bandRows) {
            const int rows = std::min(c.bandRows, c.height - top);
            // Only the photo rows the band comes from, and bands taller than
            // the rows drawn, so that nothing beyond them is read or written.
            int first = c.height, last = -1;
            for (int y = top; y < top + rows; ++y) {
              const int source = banded->PhotoRowOf(y);
              if (source < 0) continue;  // white
              ASSERT_LE(std::abs(source - y), 1) << "row " << y;
              first = std::min(first, source);
              last = std::max(last, source);
            }
            const Surface photoRows = last < 0 ? Surface(c.width, 1) : RowsOf(photo, first, last - first + 1);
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
  }
}

// Rows move as they are, in order, only without a turn.
TEST(BandedUpdate, AppliesWhereRowsMoveAsTheyAre) {
  struct Case {
    int width, height;
    float angle;
    std::int32_t shift;
    bool applies;
  };
  const Case cases[] = {
      {5763, 8660, 0.0f, 0, true},  {5763, 8660, 0.0f, -40, true}, {371, 468, 0.0f, 3, true},
      {371, 469, 0.0f, 0, true},    {400, 300, 0.5f, 0, false},    {400, 300, 90.0f, 0, false},
      {400, 300, -3.7f, 12, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BandedUpdate::For({c.width, c.height}, c.angle, c.shift).has_value(), c.applies)
        << c.width << "x" << c.height << " angle " << c.angle << " shift " << c.shift;
  }
}

}  // namespace
}  // namespace image
