#include "ui/toolkit/form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <thread>

#include "image/core/numeric.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/key_codes.h"
#include "ui/toolkit/key_preview.h"
#include "ui/toolkit/runtime_error.h"
#include "ui/toolkit/services.h"

namespace toolkit {
namespace {
const QEvent::Type kActivationEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

class Form::Window : public QWidget, public KeyPreview {
 public:
  explicit Window(Form& form) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), form_(form) {}
  Form& Owner() const { return form_; }
  bool PreviewKey(QKeyEvent& event) override { return form_.PreviewKey(event); }

  bool OnScreen() const {
    if (!HasDisplay()) return true;  // offscreen windows are exposed after their activation
    const QWindow* handle = windowHandle();
    return handle != nullptr && handle->isExposed();
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kActivationEvent) {
      exposedWhileAwaiting_ = false;
      // Raised by the layer on every show, whatever the window manager does;
      // a window hidden again before it arrives is no longer being shown.
      if (!isVisible()) return true;
      // Not before the window is on the screen: what the handler paints (a
      // refresh, the slideshow's first picture before its wait) would be
      // dropped until the next time messages are handled.
      if (!OnScreen()) {
        form_.SetAwaitingScreen(true);
        return true;
      }
      form_.SetAwaitingScreen(false);
      form_.RaiseActivation();
      return true;
    }
    return QWidget::event(event);
  }

  // Watches the native window for the exposure an activation waits for.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // One activation for the first exposure, however many the window system sends.
    if (event->type() == QEvent::Expose && form_.awaiting_ && !exposedWhileAwaiting_) {
      exposedWhileAwaiting_ = true;
      QCoreApplication::postEvent(this, new QEvent(kActivationEvent));
    }
    return QWidget::eventFilter(watched, event);
  }

  // The window system never hides or destroys the window itself: the form
  // decides, so no window can vanish behind the program's back.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    form_.RaiseCloseRequest();
  }

 private:
  Form& form_;
  bool exposedWhileAwaiting_ = false;
};

Form::Form(std::string caption, COLORREF backColor, TwipRect designed)
    : TwipGeometry(designed), caption_(std::move(caption)), backColor_(backColor) {}

Form::~Form() { SetAwaitingScreen(false); }

Form* Form::FromWidget(const QWidget* widget) {
  const auto* window = dynamic_cast<const Window*>(widget);
  return window ? &window->Owner() : nullptr;
}

Form::State Form::GetState() const {
  if (!window_) return State::NotLoaded;
  return window_->isVisible() ? State::Visible : State::Hidden;
}

QWidget* Form::ClientWidget() const {
  if (!window_) throw RuntimeError(91, "Object variable not set (" + caption_ + " is not loaded)");
  return window_.get();
}

void Form::Load() {
  window_ = std::make_unique<Window>(*this);
  window_->setWindowTitle(QString::fromStdString(caption_));
  window_->setAutoFillBackground(true);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, ToQColor(backColor_));
  window_->setPalette(palette);
  controls_.clear();
  Placed(true);
  Design();
  ApplyTabOrder();
  if (Observers().loaded) Observers().loaded(*this);
  Form_Load();
}

void Form::Show() {
  if (!window_) Load();
  window_->show();
  if (HasDisplay()) {  // offscreen windows have no stacking to change
    window_->raise();
    window_->activateWindow();
    if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(window_.get());
  }
  QCoreApplication::postEvent(window_.get(), new QEvent(kActivationEvent));
}

void Form::Hide() {
  if (!window_) {
    Load();
    return;
  }
  SetAwaitingScreen(false);
  window_->hide();
}

void Form::Unload() {
  if (!window_) return;
  SetAwaitingScreen(false);
  window_->hide();
  // Deleted from the message loop: an unload can come from a handler running
  // inside this very window's event.
  window_.release()->deleteLater();
  controls_.clear();
}

void Form::RaiseActivation() {
  if (Observers().activated) Observers().activated(*this);
  Form_Activate();
}

std::shared_ptr<StdPicture> Form::LoadPicture(Bytes jpeg) const { return StdPicture::FromJpeg(jpeg, gdi_); }

void Form::PaceMove() {
  if (!HasDisplay()) return;
  // A panel sliding the width of half the photo (187 pixels) then takes about
  // a third of a second on a virtual screen.
  constexpr auto kInterval = std::chrono::microseconds(750);
  const auto due = lastMove_ + kInterval;
  if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
  lastMove_ = std::chrono::steady_clock::now();
}

const Observer& Form::Observers() const { return App().GetServices().observer; }

void Form::RaiseCloseRequest() {
  std::int16_t cancel = 0;
  Form_QueryUnload(cancel, vbFormControlMenu);
  if (cancel == 0) Unload();
}

void Form::SetAwaitingScreen(bool awaiting) {
  if (awaiting == awaiting_) return;
  awaiting_ = awaiting;
  awaitingScreen_ += awaiting ? 1 : -1;
}

bool Form::PreviewKey(QKeyEvent& event) {
  std::int16_t keyCode = VirtualKeyCode(event.key());
  std::int16_t shift = ModifierMask(static_cast<int>(event.modifiers()));
  if (keyCode == 0) return true;
  Form_KeyDown(keyCode, shift);
  return keyCode != 0;
}

void Form::RegisterControl(Control& control) { controls_.push_back(&control); }

void Form::ApplyTabOrder() {
  std::vector<Control*> ordered;
  for (Control* c : controls_) {
    if (c->Widget()->focusPolicy() != Qt::NoFocus) ordered.push_back(c);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    QWidget::setTabOrder(ordered[i - 1]->Widget(), ordered[i]->Widget());
  }
}

void Form::Placed(bool) {
  if (!window_) return;
  const QRect pixels = PixelRectOf(Rect());
  window_->setGeometry(pixels.x(), pixels.y(), std::max(1, pixels.width()), std::max(1, pixels.height()));
}

namespace {
double TwipsPerUnit(ScaleMode mode) {
  switch (mode) {
    case ScaleMode::Twips: return 1.0;
    case ScaleMode::Pixels: return kTwipsPerPixel;
    case ScaleMode::HiMetric: return image::kTwipsPerInch / image::kHiMetricPerInch;
  }
  return 1.0;
}

float Scale(float value, ScaleMode from, ScaleMode to) {
  // Written as v * 1440 / 2540 / 15 for HiMetric to pixels, the order in
  // which picture sizes are known to come back whole.
  const double twips = from == ScaleMode::HiMetric
                           ? static_cast<double>(value) * image::kTwipsPerInch / image::kHiMetricPerInch
                           : static_cast<double>(value) * TwipsPerUnit(from);
  const double result =
      to == ScaleMode::HiMetric ? twips * image::kHiMetricPerInch / image::kTwipsPerInch : twips / TwipsPerUnit(to);
  return image::ToSingle(result);
}
}  // namespace

float Form::ScaleX(float value, ScaleMode from, ScaleMode to) const { return Scale(value, from, to); }
float Form::ScaleY(float value, ScaleMode from, ScaleMode to) const { return Scale(value, from, to); }

}  // namespace toolkit
