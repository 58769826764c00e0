#pragma once
// The outputs of an input drawn from the whole photo (whole_photo.h): the
// results and the modified photo about each chosen axis, the overlay, and on
// the way the review page's small pictures.
#include <vector>

#include "cli/batch/encoded_output.h"
#include "cli/batch/input_job.h"
#include "cli/batch/whole_photo.h"

namespace cli {

// Every output, encoded and written aside. The record gets each choice and,
// when wanted, the scores after. Throws InputError or CodecError.
std::vector<EncodedOutput> RenderWhole(const ChosenPhoto& photo, const InputJob& job, Record& record);

// The overlay, when asked for: the photo with every chosen axis marked, a PNG
// written aside into `out`.
void RenderOverlay(const image::Surface& photo, const std::vector<AxisChoice>& choices, const InputJob& job,
                   std::vector<EncodedOutput>& out);

}  // namespace cli
