#pragma once
// Ends the process the moment a window is first painted, printing the time
// (steady clock, shared by every process on the machine) and the resident
// memory at that point, so that a start-up can be timed from outside without
// the tearing down of the process.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

class ExitOnFirstPaint : public QObject {
 public:
  // `isTarget` tells the top-level window to wait for.
  explicit ExitOnFirstPaint(std::function<bool(const QWidget*)> isTarget) : isTarget_(std::move(isTarget)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        isTarget_(static_cast<QWidget*>(watched)->window())) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("painted_ns %lld resident_kib %ld\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                  ResidentKiB());
      std::fflush(stdout);
      std::_Exit(0);
    }
    return false;
  }

 private:
  std::function<bool(const QWidget*)> isTarget_;
};
