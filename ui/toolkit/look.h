#pragma once
#include "ui/toolkit/fonts.h"

class QApplication;

namespace toolkit {

// One style and palette for every desktop: the classic system colours, the
// given default font, and scroll bars whose track clicks step by a page.
void ApplyClassicLook(QApplication& app, const FontDesign& defaultFont);

}  // namespace toolkit
