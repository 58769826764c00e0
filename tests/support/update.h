#pragma once
// The update as the programs run it, returning fresh pictures of the photo's
// size: for tests that need the modified photo or a result as an input.
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace image::testing {

struct UpdatedPictures {
  Surface modified;
  Surface result;
};

UpdatedPictures Update(const Surface& photo, const UpdateSettings& settings);

}  // namespace image::testing
