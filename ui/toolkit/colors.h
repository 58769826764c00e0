/*
 * Maps a COLORREF to a QColor from its low three bytes, dropping the top byte; CLR_INVALID becomes
 * white.
 */
#pragma once
#include <QColor>

#include "ui/toolkit/colorref.h"

namespace toolkit {

inline QColor ToQColor(COLORREF c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace toolkit
