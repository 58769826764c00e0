#include "ui/toolkit/picture_prefetch.h"

#include <exception>

#include "image/jpeg_decode.h"

namespace toolkit {

PicturePrefetch::PicturePrefetch(const std::vector<assets::Bytes>& pictures) : entries_(pictures.size()) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    entries_[i].bytes = pictures[i];
    entries_[i].result = entries_[i].decoded.get_future();
  }
  // The decoder only fulfils the promises; the vector itself is never resized.
  decoder_ = std::thread([this] {
    for (Entry& entry : entries_) {
      try {
        entry.decoded.set_value(image::DecodeJpeg(entry.bytes));
      } catch (...) {
        entry.decoded.set_exception(std::current_exception());
      }
    }
  });
}

PicturePrefetch::~PicturePrefetch() {
  if (decoder_.joinable()) decoder_.join();
}

std::optional<image::Surface> PicturePrefetch::Take(assets::Bytes bytes) {
  for (Entry& entry : entries_) {
    if (!entry.taken && entry.bytes.data() == bytes.data() && entry.bytes.size() == bytes.size()) {
      entry.taken = true;
      return entry.result.get();
    }
  }
  return std::nullopt;
}

}  // namespace toolkit
