#include "ui/toolkit/services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "image/core/numeric.h"
#include "ui/toolkit/form.h"

namespace toolkit {

void PumpPendingMessages() {
  QApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  // A window shown by what was just handled gets on the screen, and its
  // activation runs, before the pump returns: the thread may block right
  // after it (the slideshow's wait), and the window would stay unpainted.
  // The wait is bounded, should a window system never show the window.
  constexpr auto kScreenWait = std::chrono::milliseconds(500);
  const auto deadline = std::chrono::steady_clock::now() + kScreenWait;
  while (Form::AnyAwaitingScreen() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
  }
}

bool HasDisplay() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

Services Services::Real() {
  Services s;
  s.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  s.pump = PumpPendingMessages;
  s.busyCount = [](std::int32_t iterations) {
    // volatile keeps the count from being folded away: the pause must cost time.
    volatile std::int32_t counter = 1;
    while (counter <= iterations) counter = image::CheckedAdd(counter, 1);
  };
  s.messageBox = [](const MessageBoxRequest& request) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title), QString::fromStdString(request.text),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return 1;
  };
  s.end = [](int status) {
    std::fflush(nullptr);
    std::_Exit(status);
  };
  s.screenSize = [] {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return ScreenSize{screen.width(), screen.height()};
  };
  return s;
}

}  // namespace toolkit
