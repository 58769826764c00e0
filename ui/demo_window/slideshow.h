#pragma once
// The slideshow's order, pace and restart, apart from the window that shows
// it: the window supplies what the show needs (whether it goes on, showing
// one picture, the blocking sleep and the message pump) and only shows.
#include <functional>

class Slideshow {
 public:
  struct Steps {
    // Whether another pass is to run: the window is visible.
    std::function<bool()> visible;
    // Makes picture `index` the only one visible.
    std::function<void(int index)> showOnly;
    // Blocks for `ms` milliseconds; no message is handled.
    std::function<void(int ms)> sleep;
    // Handles every pending message once.
    std::function<void()> pump;
  };

  Slideshow(int pictures, Steps steps);

  // Shows the pictures in order, each for 1000 ms followed by one pump, pass
  // after pass for as long as `visible` holds at the start of a pass; blocks
  // until then. Run again from inside one of its own pumps (the window shown
  // again while a pass finishes), it does not start a second loop inside the
  // first: the running pass starts over at the first picture, and the inner
  // call returns at once. So the depth never exceeds one, and a re-shown
  // window still begins with picture 0.
  void Run();

 private:
  int pictures_;
  Steps steps_;
  bool running_ = false;
  bool restart_ = false;
};
