#include "app/designed_pictures.h"

std::vector<assets::Bytes> DesignedPictures() {
  // Sample 1 is the largest, 4 the progressive one, 2 the smallest.
  return {assets::SourcePhoto(),    assets::DemoPicture(1), assets::DemoPicture(4),
          assets::DemoPicture(3), assets::DemoPicture(0), assets::DemoPicture(2)};
}
