#pragma once
// Simulated time and recorded dialogs for window tests: nothing waits for
// real, message boxes close themselves, and ending the process is recorded.
#include <QApplication>
#include <cstdint>
#include <functional>
#include <map>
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

  void Install() {
    toolkit::Services s;
    s.sleep = [this](int ms) {
      sleeps.push_back(ms);
      nowMs += ms;
      while (!schedule.empty() && schedule.begin()->first <= nowMs) {
        auto action = schedule.begin()->second;
        schedule.erase(schedule.begin());
        action();
      }
    };
    s.pump = [this] {
      ++pumps;
      if (onPump) onPump();
      QApplication::processEvents(QEventLoop::AllEvents);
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
