// A Qt window that does nothing: the floor a start-up is measured against.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  ExitOnFirstPaint filter([&window](const QWidget* w) { return w == &window; });
  app.installEventFilter(&filter);
  window.show();
  return app.exec();
}
