/*
 * Decodes JPEG pictures ahead of use on a worker thread, and hands each result out once through
 * Take. Each Entry pairs the bytes with a promise and future and an atomic claim flag. Whichever
 * thread claims an entry first decodes it. Take either decodes its own entry, or helps with
 * unclaimed ones until the worker finishes it. The destructor joins the worker.
 */
#include "ui/toolkit/picture_prefetch.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "image/codecs/jpeg_decode.h"

namespace toolkit {

PicturePrefetch::PicturePrefetch(const std::vector<Bytes>& pictures) : entries_(pictures.size()) {
  // With no pictures, no thread is started.
  if (pictures.empty()) return;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    entries_[i].bytes = pictures[i];
    entries_[i].result = entries_[i].decoded.get_future();
  }
  try {
    worker_ = std::thread([this] {
      for (Entry& entry : entries_) {
        if (Claim(entry)) Decode(entry);
      }
    });
  } catch (const std::system_error&) {
    // No second thread to be had: each picture is decoded when it is taken.
  }
}

PicturePrefetch::~PicturePrefetch() {
  if (worker_.joinable()) worker_.join();
}

// exchange returns the previous flag, so only the first thread to claim an entry gets true.
bool PicturePrefetch::Claim(Entry& entry) { return !entry.claimed.exchange(true, std::memory_order_acq_rel); }

void PicturePrefetch::Decode(Entry& entry) {
  try {
    entry.decoded.set_value(image::DecodeJpeg(entry.bytes));
  } catch (...) {
    // The decode error is stored in the future, so Take's get() rethrows it on the taking thread.
    entry.decoded.set_exception(std::current_exception());
  }
}

std::optional<image::Surface> PicturePrefetch::Take(Bytes bytes) {
  for (Entry& entry : entries_) {
    // Entries are matched by address and size, not by content. An entry already taken is skipped,
    // so a second Take of the same bytes gives nothing.
    if (entry.taken || entry.bytes.data() != bytes.data() || entry.bytes.size() != bytes.size()) continue;
    entry.taken = true;
    if (Claim(entry)) {
      Decode(entry);
    } else {
      // The worker holds this entry, so this thread decodes unclaimed entries until it is ready.
      // If none are left, get() below blocks.
      for (Entry& other : entries_) {
        if (entry.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
        if (Claim(other)) Decode(other);
      }
    }
    return entry.result.get();
  }
  return std::nullopt;
}

}  // namespace toolkit
