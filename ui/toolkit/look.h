#pragma once
class QApplication;

namespace toolkit {

// One style and palette for every desktop: the classic system colours, the
// default font, and scroll bars whose track clicks step by a page.
void ApplyClassicLook(QApplication& app);

}  // namespace toolkit
