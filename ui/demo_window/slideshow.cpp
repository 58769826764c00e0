/*
 * Paces the pictures while the window is visible; a Run nested in a pump only restarts the outer
 * pass.
 */
#include "ui/demo_window/slideshow.h"

#include <utility>

Slideshow::Slideshow(int pictures, Steps steps) : pictures_(pictures), steps_(std::move(steps)) {}

void Slideshow::Run() {
  if (running_) {
    restart_ = true;
    steps_.showOnly(0);
    return;
  }
  running_ = true;
  // Resets running_ on any exit, even a throw from sleep or pump.
  struct Leave {
    bool& running;
    ~Leave() { running = false; }
  } leave{running_};

  while (steps_.visible()) {
    for (int i = 0; i < pictures_; ++i) {
      steps_.showOnly(i);
      steps_.sleep(1000);
      steps_.pump();
      if (restart_) {
        restart_ = false;
        // Set to -1 so that the loop's ++i resumes at picture 0.
        i = -1;
      }
    }
  }
}
