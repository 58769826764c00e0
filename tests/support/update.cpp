/*
 * Allocates both outputs at the photo's size, then lets RunUpdate draw the modified photo and the
 * result into them.
 */
#include "tests/support/update.h"

namespace image::testing {

UpdatedPictures Update(const Surface& photo, const UpdateSettings& settings) {
  UpdatedPictures pictures{Surface(photo.Width(), photo.Height()), Surface(photo.Width(), photo.Height())};
  RunUpdate(photo, pictures.modified, pictures.result, settings);
  return pictures;
}

}  // namespace image::testing
