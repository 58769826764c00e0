#include "app/designed_pictures.h"

std::vector<assets::Bytes> DesignedPictures() {
  std::vector<assets::Bytes> pictures{assets::SourcePhoto()};
  for (int i = 0; i < assets::kDemoPictureCount; ++i) pictures.push_back(assets::DemoPicture(i));
  return pictures;
}
