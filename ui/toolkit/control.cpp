#include "ui/toolkit/control.h"

#include <QWidget>

#include "image/numeric.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/twips.h"

namespace toolkit {

QWidget* Control::Widget() const {
  if (widget_.isNull()) throw image::RuntimeError(91, "Object variable not set (" + name_ + " is not loaded)");
  return widget_.data();
}

void Control::Attach(Container& parent, QWidget* widget, TwipRect rect, int tabIndex) {
  parent_ = &parent;
  widget_ = widget;
  rect_ = rect;
  tabIndex_ = tabIndex;
  widget->setVisible(visible_);
  parent.OwnerForm().RegisterControl(*this);
  ApplyGeometry();
  GeometryChanged();
}

void Control::SetLeft(double twips) {
  rect_.left = image::ToSingle(twips);
  ApplyGeometry();
}
void Control::SetTop(double twips) {
  rect_.top = image::ToSingle(twips);
  ApplyGeometry();
}
void Control::SetWidth(double twips) {
  rect_.width = image::ToSingle(twips);
  ApplyGeometry();
  GeometryChanged();
}
void Control::SetHeight(double twips) {
  rect_.height = image::ToSingle(twips);
  ApplyGeometry();
  GeometryChanged();
}

void Control::SetProperty(std::string_view name, double value) {
  if (name == "Left") return SetLeft(value);
  if (name == "Top") return SetTop(value);
  if (name == "Width") return SetWidth(value);
  if (name == "Height") return SetHeight(value);
  throw image::RuntimeError(438, "Object doesn't support this property or method: " + std::string(name));
}

float Control::GetProperty(std::string_view name) const {
  if (name == "Left") return Left();
  if (name == "Top") return Top();
  if (name == "Width") return Width();
  if (name == "Height") return Height();
  throw image::RuntimeError(438, "Object doesn't support this property or method: " + std::string(name));
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (!widget_.isNull()) widget_->setVisible(visible);
}

QRect PixelRectOf(const TwipRect& rect, QPoint origin) {
  const int x0 = TwipsToPixelEdge(rect.left);
  const int y0 = TwipsToPixelEdge(rect.top);
  const int x1 = TwipsToPixelEdge(static_cast<double>(rect.left) + rect.width);
  const int y1 = TwipsToPixelEdge(static_cast<double>(rect.top) + rect.height);
  return QRect(origin.x() + x0, origin.y() + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

QRect Control::PixelRect() const { return PixelRectOf(rect_, parent_ ? parent_->ClientOrigin() : QPoint()); }

void Control::ApplyGeometry() {
  if (widget_.isNull()) return;
  const QRect before = widget_->geometry();
  const QRect after = PixelRect();
  if (before == after) return;
  widget_->setGeometry(after);
  // A move in a window on screen shows at once, so that a control slid step
  // by step is seen gliding even while the thread is busy.
  QWidget* parent = widget_->parentWidget();
  if (parent != nullptr && widget_->isVisible() && parent->window()->isVisible()) {
    App().PaceMove();
    parent->repaint(before.united(after));
  }
}

}  // namespace toolkit
