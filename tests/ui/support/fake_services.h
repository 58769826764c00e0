#pragma once
// Simulated time, screen and dialogs for window tests: nothing waits for
// real, message boxes close themselves, ending the process is recorded, and
// what the windows report is counted.
#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/toolkit/application.h"
#include "ui/toolkit/services.h"

struct FakeServices {
  std::int64_t nowMs = 0;
  std::vector<int> sleeps;
  std::vector<toolkit::MessageBoxRequest> boxes;
  std::vector<int> ends;
  std::int64_t busyCalls = 0;
  std::int64_t busyIterations = 0;
  std::int64_t pumps = 0;
  // The screen the windows are laid out on, in pixels.
  int screenWidth = 1024;
  int screenHeight = 768;
  // Loads and activations per window, clears per picture box.
  std::map<const toolkit::Form*, int> loads;
  std::map<const toolkit::Form*, int> activations;
  std::map<const toolkit::PictureBox*, int> clears;
  // Pumps running now, one inside another, and the most seen at a sleep: a
  // slideshow loop started from inside another loop's pump sleeps one level
  // deeper than the loop it is nested in.
  int pumpDepth = 0;
  int deepestSleep = 0;
  // Runs once the simulated clock reaches the key (milliseconds).
  std::multimap<std::int64_t, std::function<void()>> schedule;
  // Runs at every pump, before the messages are handled.
  std::function<void()> onPump;
  // Runs at every busy pause.
  std::function<void()> onBusy;
  // Runs at every sleep, before the clock moves on.
  std::function<void()> onSleep;
  // A slideshow that never stops would otherwise hang the test.
  std::int64_t limitMs = 24 * 60 * 60 * 1000;

  void Install() {
    toolkit::Services s;
    s.sleep = [this](int ms) {
      sleeps.push_back(ms);
      deepestSleep = std::max(deepestSleep, pumpDepth);
      if (onSleep) onSleep();
      nowMs += ms;
      if (nowMs > limitMs) throw std::runtime_error("simulated time ran out");
      while (!schedule.empty() && schedule.begin()->first <= nowMs) {
        auto action = schedule.begin()->second;
        schedule.erase(schedule.begin());
        action();
      }
    };
    s.pump = [this] {
      ++pumps;
      if (onPump) onPump();
      struct Level {
        int& depth;
        explicit Level(int& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
      } level(pumpDepth);
      toolkit::PumpPendingMessages();
    };
    s.busyCount = [this](std::int32_t n) {
      ++busyCalls;
      busyIterations += n;
      if (onBusy) onBusy();
    };
    s.messageBox = [this](const toolkit::MessageBoxRequest& r) {
      boxes.push_back(r);
      return 1;
    };
    s.end = [this](int status) { ends.push_back(status); };
    s.screenSize = [this] { return toolkit::ScreenSize{screenWidth, screenHeight}; };
    s.observer.loaded = [this](const toolkit::Form& form) { ++loads[&form]; };
    s.observer.activated = [this](const toolkit::Form& form) { ++activations[&form]; };
    s.observer.cleared = [this](const toolkit::PictureBox& box) { ++clears[&box]; };
    toolkit::App().SetServices(std::move(s));
    toolkit::App().ResetEndedForTesting();
  }
};
