/*
 * Drives widgets with mouse events delivered synchronously, so a test can check the result as soon
 * as a call returns. Clicks and thumb drags are built from single press, move and release events
 * at widget-local points. Positions on a scroll bar come from the bar's own style, worked out from
 * its current range and position rather than from fixed offsets.
 */
#pragma once
// Mouse input as the window system delivers it, and the places on a scroll bar
// where an operator clicks.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
                      Qt::MouseButton button = Qt::LeftButton) {
  // The global position is mapped from the widget, so it agrees with the local point.
  QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

inline void Click(QWidget* w, QPoint pos) {
  SendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

inline QRect ScrollPart(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Drags the thumb of `bar` by `dx` pixels in steps of one pixel.
inline void DragThumb(QScrollBar* bar, int dx) {
  const QPoint start = ScrollPart(bar, QStyle::SC_ScrollBarSlider).center();
  SendMouse(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
  const int step = dx > 0 ? 1 : -1;
  // Moves run from one step up to dx inclusive: dx = 3 gives offsets 1, 2, 3; dx = -2 gives -1,
  // -2; and dx = 0 sends no move at all.
  for (int moved = step; moved != dx + step; moved += step) {
    SendMouse(bar, QEvent::MouseMove, start + QPoint(moved, 0), Qt::LeftButton, Qt::NoButton);
  }
  SendMouse(bar, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::NoButton);
}
