#pragma once
// System colours by index, from a fixed table of the classic scheme, so the
// look does not depend on the desktop theme.
#include "ui/toolkit/colorref.h"

namespace toolkit {

inline constexpr int kColorScrollBar = 0;
inline constexpr int kColorWindow = 5;
inline constexpr int kColorWindowText = 8;
inline constexpr int kColorButtonFace = 15;
inline constexpr int kColorGrayText = 17;

// Throws RuntimeError (invalid property value) for an unknown index.
COLORREF SystemColor(int index);

}  // namespace toolkit
