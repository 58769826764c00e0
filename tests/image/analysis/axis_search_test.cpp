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
  const image::AxisValues undoing = image::AxisUndoing(c.angle, c.shift);
  EXPECT_NEAR(axis->angle, undoing.angle, 1.0);
  EXPECT_NEAR(axis->shift, undoing.shift, 2.0);

  const double before = image::MirrorDifference(turned);
  const double after = image::MirrorDifference(image::testing::Update(turned, {axis->angle, axis->shift}).modified);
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
