// The automatic axis finds turns and shifts made on purpose: symmetric
// composites of real photos, drawn turned and shifted through the pipeline,
// give back the values that undo the turn and shift.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/symmetry_score.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

struct TurnCase {
  const char* photo;
  int angle;  // what the test photo was turned by
  int shift;  // and shifted by
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.photo << " turned " << c.angle << " shifted " << c.shift; }

const TurnCase kCases[] = {
    {"source_photo", 0, 0},    {"source_photo", 7, -12}, {"source_photo", -20, 40}, {"source_photo", 13, 25},
    {"source_photo", -4, -40}, {"astronaut", 20, -40},   {"astronaut", -9, 17},     {"astronaut", 3, 0},
    {"astronaut", -16, -29},   {"chelsea", 11, 33},      {"chelsea", -18, -8},      {"chelsea", 0, 39},
    {"chelsea", 19, -21},      {"camera", -13, 36},      {"camera", 16, -38},       {"camera", -2, 5},
    {"camera", 20, 20},
};

class TurnedOnPurpose : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnedOnPurpose, FoundValuesUndoTheTurnAndShift) {
  const TurnCase& c = GetParam();
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto(c.photo));
  const image::Surface turned = image::testing::Update(symmetric, {static_cast<float>(c.angle), c.shift}).modified;

  const std::optional<image::Axis> axis = image::FindAxis(turned);
  ASSERT_TRUE(axis.has_value());
  // Turning back about the centre carries the shifted axis to s cos(a).
  const double undoingAngle = -c.angle, undoingShift = image::ShiftUndoing(c.angle, c.shift);
  EXPECT_NEAR(axis->angle, undoingAngle, 1.0);
  EXPECT_NEAR(axis->shift, undoingShift, 2.0);

  const double before = image::MirrorDifference(turned);
  const double after = image::MirrorDifference(image::testing::Update(turned, image::DrawingSettings(*axis)).modified);
  if (c.angle != 0 || c.shift != 0) {
    EXPECT_LT(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Photos, TurnedOnPurpose, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TurnCase>& param_info) {
                           const TurnCase& c = param_info.param;
                           std::string name = c.photo;
                           for (const int v : {c.angle, c.shift}) {
                             name += v < 0 ? "_m" : "_";
                             name += std::to_string(std::abs(v));
                           }
                           return name;
                         });

}  // namespace

namespace {

// A uniform picture is as symmetric at every turn and shift: it comes back
// as it is (or at the values the search was centred on), not at the range's
// edge with white corners.
TEST(FindAxis, PrefersTheSmallestTurnAndShiftWhereCandidatesTie) {
  for (const auto& [width, height] : {std::pair{10, 10}, std::pair{300, 200}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    image::Surface uniform(width, height);
    for (int y = 0; y < height; ++y) std::fill_n(uniform.Row(y), width, image::Pixel{0xFF607080});
    image::AxisSearchRange whole;
    whole.region = image::ScoreRegion::WholeWidth;
    const std::optional<image::Axis> axis = image::FindAxis(uniform, whole);
    ASSERT_TRUE(axis.has_value());
    EXPECT_EQ(axis->angle, 0.0f);
    EXPECT_EQ(axis->shift, 0);
    if (width < 100) continue;  // too narrow to shift by three and still compare half of it
    image::AxisSearchRange near = whole;
    near.angleCentre = 12;
    near.angleSpan = 5;
    near.shiftCentre = 3;
    near.shiftSpan = 2;
    const std::optional<image::Axis> centred = image::FindAxis(uniform, near);
    ASSERT_TRUE(centred.has_value());
    EXPECT_EQ(centred->angle, 12.0f);
    EXPECT_EQ(centred->shift, 3);
  }
}

// A range centred near half a turn reaches past 180 degrees: the axis of a
// symmetric photo drawn turned by 176 degrees lies at -176, which the range
// from 173 to 185 holds as 184.
TEST(FindAxis, FollowsTheRangePastHalfATurn) {
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("astronaut"));
  const image::Surface turned = image::testing::Update(symmetric, {176.0f, 10}).modified;
  image::AxisSearchRange range;
  range.angleCentre = 179;
  range.angleSpan = 6;
  const std::optional<image::Axis> axis = image::FindAxis(turned, range);
  ASSERT_TRUE(axis.has_value());
  const double undoingAngle = -176, undoingShift = image::ShiftUndoing(176, 10);
  EXPECT_NEAR(axis->angle, undoingAngle, 1.0);
  EXPECT_NEAR(axis->shift, undoingShift, 2.0);
}

}  // namespace
