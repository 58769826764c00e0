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

namespace toolkit {

void PumpPendingMessages() {
  QApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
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
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::Ok);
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
