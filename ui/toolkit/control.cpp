#include "ui/toolkit/control.h"

#include <QWidget>

#include "ui/toolkit/form.h"
#include "ui/toolkit/runtime_error.h"
#include "ui/toolkit/twips.h"

namespace toolkit {

QWidget* Control::Widget() const {
  if (widget_.isNull()) throw RuntimeError(91, "Object variable not set (" + name_ + " is not loaded)");
  return widget_.data();
}

void Control::Attach(Container& parent, QWidget* widget, TwipRect rect, int tabIndex) {
  parent_ = &parent;
  widget_ = widget;
  SetRect(rect);
  tabIndex_ = tabIndex;
  parent.OwnerForm().RegisterControl(*this);
  // Placed before it is shown: a child shown without a size of its own is
  // first fitted to its contents, which lays its text out for nothing.
  widget->setGeometry(PixelRect());
  widget->setVisible(visible_);
  GeometryChanged();
}

void Control::Placed(bool resized) {
  ApplyGeometry();
  if (resized) GeometryChanged();
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (!widget_.isNull()) widget_->setVisible(visible);
}

QRect Control::PixelRect() const { return PixelRectOf(Rect(), parent_ ? parent_->ClientOrigin() : QPoint()); }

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
    Parent().OwnerForm().PaceMove();
    parent->repaint(before.united(after));
  }
}

}  // namespace toolkit
