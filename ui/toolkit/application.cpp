#include "ui/toolkit/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ui/toolkit/fonts.h"
#include "ui/toolkit/key_preview.h"
#include "ui/toolkit/look.h"
#include "ui/toolkit/runtime_error.h"
#include "ui/toolkit/twips.h"

namespace toolkit {
namespace {
Application* gInstance = nullptr;  // the one toolkit object, like qApp
}

// Every event passes here: the window's key preview comes first, and nothing
// thrown by a handler crosses the Qt event loop.
class Application::QtApp : public QApplication {
 public:
  QtApp(int& argc, char** argv, Application& owner) : QApplication(argc, argv), owner_(owner) {}

  bool notify(QObject* receiver, QEvent* event) override {
    // Once the program has ended (as far as it knows), none of its code runs
    // again; windows it unloaded may still be deleted.
    if (owner_.Ended() && event->type() != QEvent::DeferredDelete) return true;
    try {
      if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        if (auto* preview = dynamic_cast<KeyPreview*>(widget->window())) {
          if (!preview->PreviewKey(*static_cast<QKeyEvent*>(event))) return true;
        }
      }
      return QApplication::notify(receiver, event);
    } catch (const ProcessEnded&) {
      return true;
    } catch (const std::exception& error) {
      owner_.ReportFatal(error);
    } catch (...) {
      owner_.ReportFatal(std::string("unknown error"));
    }
  }

 private:
  Application& owner_;
};

Application::Application(int& argc, char** argv, ApplicationSetup setup)
    : prefetch_(setup.decodeAhead), title_(std::move(setup.title)), services_(Services::Real()) {
  assert(gInstance == nullptr);
  gInstance = this;
  qt_ = std::make_unique<QtApp>(argc, argv, *this);
  QApplication::setApplicationName(QString::fromStdString(title_));
  PrepareFontConfiguration();
  RegisterEmbeddedFonts(setup.fonts);
  ApplyClassicLook(*qt_, setup.defaultFont);
}

Application::~Application() {
  qt_.reset();
  gInstance = nullptr;
}

Application& Application::Instance() {
  assert(gInstance != nullptr);
  return *gInstance;
}

float Application::ScreenWidth() const { return static_cast<float>(services_.screenSize().width) * kTwipsPerPixel; }

float Application::ScreenHeight() const { return static_cast<float>(services_.screenSize().height) * kTwipsPerPixel; }

void Application::Sleep(int milliseconds) {
  // What changed on the screen is painted before the thread blocks: a picture
  // box made visible just before the wait shows during it, not after. A shown
  // control first posts the update of its area, which then posts the paint.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  services_.sleep(milliseconds);
  if (ended_) throw ProcessEnded{};
}

void Application::DoEvents() {
  services_.pump();
  if (ended_) throw ProcessEnded{};
}

void Application::BusyCount(std::int32_t iterations) { services_.busyCount(iterations); }

int Application::MsgBox(const std::string& text, int buttons, const std::string& title) {
  MessageBoxRequest request{text, title.empty() ? title_ : title, buttons};
  const int result = services_.messageBox(request);
  if (ended_) throw ProcessEnded{};
  return result;
}

void Application::End(int status) {
  ended_ = true;
  std::fflush(stdout);
  std::fflush(stderr);
  services_.end(status);
  throw ProcessEnded{status};
}

void Application::ReportFatal(const std::exception& error) { ReportFatal(RunTimeErrorReport(error)); }

void Application::ReportFatal(const std::string& message) {
  std::cerr << title_ << ": " << message << std::endl;
  static bool reporting = false;  // an error inside the report itself must not recurse
  if (!reporting && HasDisplay()) {
    reporting = true;
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.exec();
  }
  std::fflush(stderr);
  std::_Exit(1);
}

int Application::Exec() {
  try {
    return QApplication::exec();
  } catch (const std::exception& error) {
    ReportFatal(error);
  }
}

}  // namespace toolkit
