#pragma once
// Designed pictures decoded on a second core while the toolkit starts and the
// first window is built. A window still takes each picture when it loads, and
// a picture that does not decode still fails there: only the work has moved.
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "assets/assets.h"
#include "image/surface.h"

namespace toolkit {

class PicturePrefetch {
 public:
  PicturePrefetch() = default;
  // Starts decoding `pictures`, in this order, one after the other.
  explicit PicturePrefetch(const std::vector<assets::Bytes>& pictures);
  // Waits for the decoder: it reads bytes the caller keeps alive until then.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The picture decoded ahead from exactly these bytes (same address and
  // size), waiting for it if need be; each is handed out once. Nothing when
  // these bytes were not given. A decoding error is thrown here.
  std::optional<image::Surface> Take(assets::Bytes bytes);

 private:
  struct Entry {
    assets::Bytes bytes;
    std::promise<image::Surface> decoded;
    std::future<image::Surface> result;
    bool taken = false;
  };
  std::vector<Entry> entries_;
  std::thread decoder_;
};

}  // namespace toolkit
