#include "assets/assets.h"

#include <stdexcept>
#include <string>

#include "assets/embedded.h"

namespace assets {

Bytes SourcePhoto() { return embedded::SourcePhotoJpeg(); }

Bytes DemoPicture(int index) {
  switch (index) {
    case 0: return embedded::Demo0Jpeg();
    case 1: return embedded::Demo1Jpeg();
    case 2: return embedded::Demo2Jpeg();
    case 3: return embedded::Demo3Jpeg();
    case 4: return embedded::Demo4Jpeg();
    default:
      throw std::out_of_range("no demo picture " + std::to_string(index) + "; there are " +
                              std::to_string(kDemoPictureCount));
  }
}

Bytes FontTahoma() { return embedded::TahomaTtf(); }
// The condensed display face of the title; the window registers it under the
// family name it asks for.
Bytes FontHaettenschweiler() { return embedded::BebasNeueOtf(); }

}  // namespace assets
