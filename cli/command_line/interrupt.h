#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP during a batch: instead of dying with
// half-written temporary files, the run stops starting inputs, lets the
// running ones throw their temporary files away, and ends.
//
// Construct it before any other thread is started: the signals are blocked
// in the constructing thread, the threads started after it inherit that, and
// one watcher thread takes them with sigwait.
#include <atomic>
#include <csignal>
#include <thread>

namespace cli {

class InterruptWatch {
 public:
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // Stops the watcher and unblocks the signals again.
  ~InterruptWatch();

  const std::atomic<bool>& Requested() const { return requested_; }
  // The signal taken; 0 while none was.
  int Signal() const { return signal_; }

 private:
  sigset_t signals_{};
  sigset_t previous_{};
  std::atomic<bool> requested_{false};
  std::atomic<bool> closing_{false};
  std::atomic<int> signal_{0};
  std::thread watcher_;
};

// The status of a run stopped by `signal`, as shells report a program the
// signal ended: 128 + its number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
constexpr int ExitStatusAfterSignal(int signal) { return 128 + signal; }

}  // namespace cli
