#pragma once
// Designed pictures decoded on a second core while the toolkit starts and the
// first window is built. A window still takes each picture when it loads, and
// a picture that does not decode still fails there: only the work has moved.
#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "image/core/surface.h"
#include "ui/toolkit/bytes.h"

namespace toolkit {

class PicturePrefetch {
 public:
  // Decodes `pictures` in this order on a thread of its own; where no thread
  // can be started, each is decoded when it is taken. The caller keeps the
  // bytes alive while this object lives.
  explicit PicturePrefetch(const std::vector<Bytes>& pictures);
  // Waits for the thread.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // The picture decoded from exactly these bytes (same address and size),
  // each handed out once; nothing when these bytes were not given. One the
  // thread has not begun is decoded here and now; while one it has begun is
  // still in hand, this thread decodes others nobody has begun. A decoding
  // error is thrown here. Called from one thread only.
  std::optional<image::Surface> Take(Bytes bytes);

 private:
  struct Entry {
    Bytes bytes;
    std::atomic<bool> claimed{false};  // by whichever thread decodes it
    std::promise<image::Surface> decoded;
    std::future<image::Surface> result;
    bool taken = false;
  };
  static bool Claim(Entry& entry);
  static void Decode(Entry& entry);

  std::vector<Entry> entries_;  // never resized: the thread holds on to them
  std::thread worker_;
};

}  // namespace toolkit
