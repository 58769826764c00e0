/*
 * Paints and sizes a picture box. View draws the AutoRedraw surface, or else the back colour and
 * picture, inside the border, and turns a left press and release into Click. The surface is
 * resized lazily: geometry changes only mark it stale, and Surface() or an existing context
 * rebuilds it. hDC ties the surface to the owner form's Gdi until the box is destroyed.
 */
#include "ui/toolkit/picture_box.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/system_colors.h"

namespace toolkit {
namespace {

// Wraps stored pixels (0xFFRRGGBB) without copying: the surface layout is the
// screen's.
QImage WrapPixels(const image::Surface& surface) {
  // Each stored pixel is four bytes, so the line length in bytes is the stride times 4.
  return QImage(reinterpret_cast<const uchar*>(surface.Data()), surface.Width(), surface.Height(),
                static_cast<qsizetype>(surface.Stride() * 4), QImage::Format_RGB32);
}

void DrawSunkenBorder(QPainter& painter, const QRect& r) {
  const auto line = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    painter.setPen(ToQColor(c));
    painter.drawLine(x0, y0, x1, y1);
  };
  // QRect's right() and bottom() are inclusive, so rr and b are the last pixel column and row. Two
  // lines per side match BorderPixels' 2 for Sunken.
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  line(l, t, rr - 1, t, SystemColor(16));
  line(l, t, l, b - 1, SystemColor(16));
  line(l + 1, t + 1, rr - 2, t + 1, SystemColor(21));
  line(l + 1, t + 1, l + 1, b - 2, SystemColor(21));
  line(l, b, rr, b, SystemColor(20));
  line(rr, t, rr, b, SystemColor(20));
  line(l + 1, b - 1, rr - 1, b - 1, SystemColor(22));
  line(rr - 1, t + 1, rr - 1, b - 1, SystemColor(22));
}

}  // namespace

class PictureBox::View : public QWidget {
 public:
  // Qt does not erase the widget before paintEvent, because the fills and images below provide the
  // background.
  View(PictureBox& box, QWidget* parent) : QWidget(parent), box_(box) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int b = box_.BorderPixels();
    const QRect inner = rect().adjusted(b, b, -b, -b);
    // Surface() rebuilds a stale surface before it is drawn. An empty surface, from a zero inner
    // size, falls back to the back colour and picture.
    if (box_.autoRedraw_ && !box_.Surface().Empty()) {
      painter.drawImage(inner.topLeft(), WrapPixels(box_.surface_));
    } else {
      painter.fillRect(inner, ToQColor(box_.backColor_));
      if (box_.picture_) painter.drawImage(inner.topLeft(), WrapPixels(box_.picture_->Pixels()));
    }
    if (box_.border_ == Border::Sunken) DrawSunkenBorder(painter, rect());
    if (box_.border_ == Border::Flat) {
      painter.setPen(Qt::black);
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Only a left press can start a Click.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }

  // The second press of a double-click is a double-click, not another Click:
  // a double-click raises one Click.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    pressed_ = false;
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // A Click needs a left press on the box and a left release inside it. Dragging out before
    // releasing raises nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click && box_.Click) box_.Click();
  }

 private:
  PictureBox& box_;
  bool pressed_ = false;
};

PictureBox::~PictureBox() {
  // A context exists only if hDC was read, and gdi_ was set in that same step.
  if (dc_ != 0) gdi_->Release(dc_);
}

void PictureBox::Create(Container& parent, const Design& design) {
  backColor_ = design.backColor;
  border_ = design.border;
  scaleMode_ = design.scaleMode;
  autoSize_ = design.autoSize;
  autoRedraw_ = design.autoRedraw;
  SetVisible(design.visible);
  auto* view = new View(*this, parent.ClientWidget());  // owned by its Qt parent
  view->setFocusPolicy(Qt::StrongFocus);
  Attach(parent, view, design.rect, design.tabIndex);
}

int PictureBox::BorderPixels() const {
  switch (border_) {
    case Border::None: return 0;
    case Border::Flat: return 1;
    case Border::Sunken: return 2;
  }
  return 0;
}

void PictureBox::SetAutoRedraw(bool on) {
  if (autoRedraw_ == on) return;
  autoRedraw_ = on;
  // This only marks the surface stale while AutoRedraw is on. Turning it off leaves the surface as
  // it is.
  GeometryChanged();
}

void PictureBox::SetPicture(std::shared_ptr<StdPicture> picture) {
  picture_ = std::move(picture);
  if (autoSize_) SizeToPicture();
  if (Created()) Widget()->update();
}

void PictureBox::SizeToPicture() {
  if (!picture_) return;
  // Two border widths are added to the picture's size. For example, a 100 x 50 picture in a Sunken
  // box is sized to 104 x 54 pixels, times kTwipsPerPixel.
  const double border = 2.0 * BorderPixels();
  SetWidth((picture_->Pixels().Width() + border) * kTwipsPerPixel);
  SetHeight((picture_->Pixels().Height() + border) * kTwipsPerPixel);
}

void PictureBox::GeometryChanged() {
  if (!autoRedraw_ || !Created()) return;
  surfaceStale_ = true;
  if (dc_ != 0) EnsureSurface();  // a context in use always sees the current size
}

void PictureBox::EnsureSurface() const {
  if (!surfaceStale_) return;
  surfaceStale_ = false;
  const QRect r = PixelRect();
  // The size is clamped at 0 for a box smaller than its border. For example, a 3-pixel-wide Sunken
  // box gives 3 - 4 = -1, so the width is 0.
  const int w = std::max(0, r.width() - 2 * BorderPixels());
  const int h = std::max(0, r.height() - 2 * BorderPixels());
  // New area is filled with the back colour, or white when ToRgb gives no colour. Nothing happens
  // when the size is unchanged.
  if (w != surface_.Width() || h != surface_.Height()) surface_.Resize(w, h, ToRgb(backColor_).value_or(image::kWhite));
}

void PictureBox::Cls() {
  // If the back colour has no RGB value, nothing is filled, but the repaint and the observer still
  // happen.
  if (const std::optional<image::Rgb> back = ToRgb(backColor_)) Surface().Fill(*back);
  Widget()->update();
  if (const auto& cleared = OwnerForm().Observers().cleared) cleared(*this);
}

// This paints synchronously, unlike the update() that Cls schedules.
void PictureBox::Refresh() { Widget()->repaint(); }

HDC PictureBox::hDC() {
  // The context is made once and kept until the destructor. GeometryChanged keeps the surface it
  // addresses at the box's current size.
  if (dc_ == 0) {
    gdi_ = OwnerForm().SharedGdi();
    dc_ = gdi_->CreateSurfaceDC(Surface());
  }
  return dc_;
}

}  // namespace toolkit
