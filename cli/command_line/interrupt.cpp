#include "cli/command_line/interrupt.h"

#include <pthread.h>

namespace cli {

InterruptWatch::InterruptWatch() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  watcher_ = std::thread([this] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals_, &received) != 0) continue;
      if (closing_) return;
      signal_ = received;
      requested_ = true;
      requested_.notify_all();
    }
  });
}

InterruptWatch::~InterruptWatch() {
  // Wakes the watcher with a signal of its own set, marked as the farewell.
  closing_ = true;
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  // A signal that arrived meanwhile stays pending and acts once unblocked;
  // a run that was asked to stop has already ended its work.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace cli
