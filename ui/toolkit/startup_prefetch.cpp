/*
 * Works like the picture prefetch, with one step added: a `first` function runs on the worker
 * before any decoding. WaitForFirst blocks until that function has run. If no thread can be
 * started, `first` runs in the constructor and every picture is decoded when it is taken.
 */
#include "ui/toolkit/startup_prefetch.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "image/jpeg_decode.h"

namespace toolkit {

StartupPrefetch::StartupPrefetch(std::function<void()> first, const std::vector<assets::Bytes>& pictures)
    : entries_(pictures.size()), first_(std::move(first)), firstDone_(firstRun_.get_future()) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    entries_[i].bytes = pictures[i];
    entries_[i].result = entries_[i].decoded.get_future();
  }
  try {
    worker_ = std::thread([this] {
      // The decoding starts only after `first` returns, so the `first` work is not delayed by the
      // pictures.
      RunFirst();
      for (Entry& entry : entries_) {
        if (Claim(entry)) Decode(entry);
      }
    });
  } catch (const std::system_error&) {
    // No second thread to be had: everything is done where it is asked for.
    RunFirst();
  }
}

void StartupPrefetch::RunFirst() {
  if (first_) first_();
  // This is set even when `first_` is empty, so WaitForFirst still returns.
  firstRun_.set_value();
}

StartupPrefetch::~StartupPrefetch() {
  if (worker_.joinable()) worker_.join();
}

void StartupPrefetch::WaitForFirst() {
  // get() invalidates the future, so a later call finds it not valid and returns at once.
  if (firstDone_.valid()) firstDone_.get();
}

bool StartupPrefetch::Claim(Entry& entry) { return !entry.claimed.exchange(true, std::memory_order_acq_rel); }

void StartupPrefetch::Decode(Entry& entry) {
  try {
    entry.decoded.set_value(image::DecodeJpeg(entry.bytes));
  } catch (...) {
    entry.decoded.set_exception(std::current_exception());
  }
}

std::optional<image::Surface> StartupPrefetch::Take(assets::Bytes bytes) {
  for (Entry& entry : entries_) {
    if (entry.taken || entry.bytes.data() != bytes.data() || entry.bytes.size() != bytes.size()) continue;
    entry.taken = true;
    if (Claim(entry)) {
      Decode(entry);
    } else {
      for (Entry& other : entries_) {
        if (entry.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
        if (Claim(other)) Decode(other);
      }
    }
    // Take does not wait for `first`. It rethrows a stored decoding error.
    return entry.result.get();
  }
  return std::nullopt;
}

}  // namespace toolkit
