#pragma once
// What a photo's file says about its pixels besides them, whatever its format.
#include <cstdint>
#include <string>
#include <vector>

#include "image/codecs/exif_orientation.h"

namespace image {

struct PhotoMetadata {
  Orientation orientation = Orientation::Upright;
  std::vector<std::uint8_t> iccProfile;  // empty when the file has none
  // What the user should hear about how the file was read, such as which
  // of several pictures was taken; empty for a plain photo.
  std::string note;
};

}  // namespace image
