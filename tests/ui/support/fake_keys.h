#pragma once
// Key presses posted to a window, handled whenever its messages are pumped.
#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/toolkit/form.h"

inline void PostKey(toolkit::Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = form.ClientWidget();
  if (QWidget* focus = target->focusWidget()) target = focus;
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}
