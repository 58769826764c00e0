#pragma once
// The program's contact points with time and the outside: sleeping, pumping
// messages, the busy pause, message boxes, the screen and ending the process.
// Tests swap them for simulated ones so that nothing waits in real time and
// every screen size can be tried, and watch the windows through the observer.
#include <cstdint>
#include <functional>
#include <string>

namespace toolkit {

class Form;
class PictureBox;

struct MessageBoxRequest {
  std::string text;
  std::string title;
  int buttons = 0;  // 0: OK only
};

// Handles every message pending now, including those that handling them
// posts (a window shown from a key handler is put on the screen and activated
// in the same pump).
void PumpPendingMessages();

// Whether windows reach a real screen (not the offscreen or minimal platform).
bool HasDisplay();

struct ScreenSize {
  int width = 0;  // pixels
  int height = 0;
};

// What the windows report as it happens, for tests and measurements; nothing
// in the program reads it. Each hook may be left empty.
struct Observer {
  // A window's load handler is about to run.
  std::function<void(const Form&)> loaded;
  // A window's activation handler is about to run.
  std::function<void(const Form&)> activated;
  // A picture box's surface was cleared.
  std::function<void(const PictureBox&)> cleared;
};

struct Services {
  // Blocks the thread for `ms` milliseconds; no message is handled.
  std::function<void(int ms)> sleep;
  // Handles every pending message of the thread, then returns.
  std::function<void()> pump;
  // Counts from 1 to `iterations` and does nothing else.
  std::function<void(std::int32_t iterations)> busyCount;
  // Shows a modal box and returns the button chosen (1 for OK).
  std::function<int(const MessageBoxRequest&)> messageBox;
  // Ends the process with `status`. The real one never returns; one that
  // returns (in tests) makes the layer unwind as if the process had gone.
  std::function<void(int status)> end;
  // The primary screen's size.
  std::function<ScreenSize()> screenSize;

  Observer observer;

  static Services Real();
};

}  // namespace toolkit
