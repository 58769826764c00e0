#pragma once
// A picture box: background colour, border, an optional picture it can size
// itself to, child controls, a Click event, and with AutoRedraw a persistent
// pixel surface that the drawing operations reach through hDC and that the box
// is painted from.
#include <functional>
#include <memory>

#include "image/core/surface.h"
#include "ui/toolkit/colorref.h"
#include "ui/toolkit/container.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/gdi.h"
#include "ui/toolkit/std_picture.h"
#include "ui/toolkit/twips.h"

namespace toolkit {

enum class Border { None, Flat, Sunken };

class PictureBox : public Control, public Container {
 public:
  explicit PictureBox(std::string name) : Control(std::move(name)) {}
  ~PictureBox() override;

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    COLORREF backColor = kWhite;
    Border border = Border::Sunken;
    ScaleMode scaleMode = ScaleMode::Twips;
    bool autoSize = false;
    bool autoRedraw = false;
    bool visible = true;
  };
  void Create(Container& parent, const Design& design);

  std::function<void()> Click;

  bool AutoRedraw() const { return autoRedraw_; }
  void SetAutoRedraw(bool on);
  const std::shared_ptr<StdPicture>& Picture() const { return picture_; }
  void SetPicture(std::shared_ptr<StdPicture> picture);

  // Fills the surface with the background colour and asks for a repaint.
  void Cls();
  // Paints the box from its surface now.
  void Refresh();
  // The context of the persistent surface; the same surface on every read.
  HDC hDC();

  image::Surface& Surface() {
    EnsureSurface();
    return surface_;
  }
  const image::Surface& Surface() const {
    EnsureSurface();
    return surface_;
  }
  int BorderPixels() const;

  QWidget* ClientWidget() const override { return Widget(); }
  QPoint ClientOrigin() const override { return {BorderPixels(), BorderPixels()}; }
  Form& OwnerForm() override { return Parent().OwnerForm(); }

 private:
  class View;
  friend class View;
  void GeometryChanged() override;
  void SizeToPicture();
  // The surface follows the box's inner size; it is made when first used, so
  // the sizes a box passes through while its window is laid out cost nothing.
  void EnsureSurface() const;

  COLORREF backColor_ = kWhite;
  Border border_ = Border::Sunken;
  ScaleMode scaleMode_ = ScaleMode::Twips;
  bool autoSize_ = false;
  bool autoRedraw_ = false;
  std::shared_ptr<StdPicture> picture_;
  mutable image::Surface surface_;
  mutable bool surfaceStale_ = false;
  std::shared_ptr<Gdi> gdi_;  // the window's, once the context is made
  HDC dc_ = 0;
};

}  // namespace toolkit
