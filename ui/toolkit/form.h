#pragma once
// A window of the program: one program-wide instance per class, loaded once
// (its Form_Load runs before the first show or hide), shown modeless without an
// owner, borderless, with key preview. Geometry is in twips.
#include <QPoint>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/bytes.h"
#include "ui/toolkit/colorref.h"
#include "ui/toolkit/container.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/gdi.h"
#include "ui/toolkit/services.h"
#include "ui/toolkit/std_picture.h"
#include "ui/toolkit/twips.h"

class QKeyEvent;
class QWidget;

namespace toolkit {

class Form : public Container, public TwipGeometry {
 public:
  enum class State { NotLoaded, Hidden, Visible };

  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Loads first when needed; the window becomes visible and active, and its
  // activation event follows from the message loop.
  void Show();
  // Loads first when needed; never activates.
  void Hide();
  // Destroys the window and its controls; no handler runs.
  void Unload();

  // True while a window shown on a real screen waits for the window system
  // to put it there; its activation follows once it is.
  static bool AnyAwaitingScreen() { return awaitingScreen_ > 0; }

  State GetState() const;
  bool Visible() const { return GetState() == State::Visible; }
  const std::string& Caption() const { return caption_; }

  // The window's drawing handles: the contexts of its picture boxes, the
  // bitmaps of its pictures and the memory contexts drawn through.
  toolkit::Gdi& Gdi() { return *gdi_; }
  const std::shared_ptr<toolkit::Gdi>& SharedGdi() const { return gdi_; }
  // Decodes a JPEG into a picture of this window (taking it from the
  // pictures decoded ahead when it is one of them); a picture that does not
  // decode is a run-time error.
  std::shared_ptr<StdPicture> LoadPicture(Bytes jpeg) const;

  // Spaces the synchronous repaints of a control moving in this window on a
  // real screen, so that a slide is seen as a glide rather than a jump,
  // whatever the speed of the machine. Offscreen it returns at once.
  void PaceMove();
  // Where the window reports what happens in it.
  const Observer& Observers() const;

  // Converts between scale modes (HiMetric to pixels: v * 1440 / 2540 / 15),
  // delivered in single precision.
  float ScaleX(float value, ScaleMode from, ScaleMode to) const;
  float ScaleY(float value, ScaleMode from, ScaleMode to) const;

  QWidget* ClientWidget() const override;
  Form& OwnerForm() override { return *this; }

  // The key preview: the key handler sees the key first. Returns false when
  // the handler consumed it (set the key code to 0).
  bool PreviewKey(QKeyEvent& event);
  void RegisterControl(Control& control);
  static Form* FromWidget(const QWidget* widget);

 protected:
  Form(std::string caption, COLORREF backColor, TwipRect designed);

  // Creates the controls with their designed settings.
  virtual void Design() = 0;
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) {
    (void)keyCode;
    (void)shift;
  }
  // A close request from the window system (its close button, Alt+F4, a
  // window manager's close). Unless the handler sets `cancel`, the window is
  // unloaded, as a window closed from its control menu is.
  static constexpr std::int16_t vbFormControlMenu = 0;
  virtual void Form_QueryUnload(std::int16_t& cancel, std::int16_t unloadMode) {
    (void)cancel;
    (void)unloadMode;
  }

 private:
  class Window;
  friend class Window;
  void Load();
  void Placed(bool resized) override;
  void ApplyTabOrder();
  void RaiseActivation();
  void RaiseCloseRequest();
  void SetAwaitingScreen(bool awaiting);

  std::string caption_;
  COLORREF backColor_;
  // Shared with the pictures, which release their bitmaps into it.
  std::shared_ptr<toolkit::Gdi> gdi_ = std::make_shared<toolkit::Gdi>();
  std::unique_ptr<QWidget> window_;
  std::vector<Control*> controls_;
  std::chrono::steady_clock::time_point lastMove_{};
  bool awaiting_ = false;
  static inline int awaitingScreen_ = 0;
};

}  // namespace toolkit
