#pragma once
// The face and axis policy: about which axes an input's outputs are drawn.
// The values given on the command line, or with --auto the axis found from
// each face (the largest, or all of them) or, without a face, from the whole
// photo. What the record should say about it (how the axis was found, a note
// for the user) is set on the way.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "image/analysis/axis_geometry.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/faces.h"
#include "image/core/surface.h"

namespace cli {

// One axis to draw the outputs about, and the face it belongs to, if any.
// The angle is as given (the report shows it as it was written) or as found,
// in tenths.
struct AxisChoice {
  image::Axis axis;
  std::optional<image::Face> face;
  std::optional<double> landmarkAngle;  // the eye line's, in tenths
  std::string warning;
};

// At least one choice, the input's own first. Throws InputError when the
// values cannot be used (a --slide beyond half the width, no axis to find).
std::vector<AxisChoice> ChooseAxes(const image::Surface& photo, const Options& options, Record& record);

// What a record says of the choice: its angle and shift, its face, the eye
// line's angle, the warning. `target` is `input`'s own record, or that of a
// further face, which then names the same input.
void DescribeChoice(const AxisChoice& choice, const Record& input, Record& target);

// A warning when an axis found over the whole photo lies at the edge of the
// range searched (its angle, or its shift), where the best may lie beyond;
// empty otherwise.
std::string EdgeOfRangeWarning(const image::Axis& found, const image::AxisSearchRange& range, std::int32_t photoWidth);

// Whether the choice needs the photo's pixels (faces, the axis search), not
// only its width.
bool ChoiceNeedsPixels(const Options& options);
// The choice where it does not: the values given. Throws InputError for a
// --slide beyond half the width.
AxisChoice GivenAxis(std::int32_t photoWidth, const Options& options);

}  // namespace cli
