#pragma once
// Simulated time and recorded dialogs for window tests: nothing waits for
// real, message boxes close themselves, and ending the process is recorded.
#include <QApplication>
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
    toolkit::App().SetServices(std::move(s));
    toolkit::App().ResetEndedForTesting();
  }
};
