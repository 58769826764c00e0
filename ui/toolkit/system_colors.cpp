#include "ui/toolkit/system_colors.h"

#include <array>

#include "ui/toolkit/runtime_error.h"

namespace toolkit {

COLORREF SystemColor(int index) {
  // The classic scheme, entries 0 to 24.
  static constexpr std::array<COLORREF, 25> kClassic = {
      RGB(212, 208, 200),  // 0 scroll bar
      RGB(58, 110, 165),   // 1 desktop
      RGB(10, 36, 106),    // 2 active caption
      RGB(128, 128, 128),  // 3 inactive caption
      RGB(212, 208, 200),  // 4 menu
      RGB(255, 255, 255),  // 5 window
      RGB(0, 0, 0),        // 6 window frame
      RGB(0, 0, 0),        // 7 menu text
      RGB(0, 0, 0),        // 8 window text
      RGB(255, 255, 255),  // 9 caption text
      RGB(212, 208, 200),  // 10 active border
      RGB(212, 208, 200),  // 11 inactive border
      RGB(128, 128, 128),  // 12 application workspace
      RGB(10, 36, 106),    // 13 highlight
      RGB(255, 255, 255),  // 14 highlight text
      RGB(212, 208, 200),  // 15 button face
      RGB(128, 128, 128),  // 16 button shadow
      RGB(128, 128, 128),  // 17 grey text
      RGB(0, 0, 0),        // 18 button text
      RGB(212, 208, 200),  // 19 inactive caption text
      RGB(255, 255, 255),  // 20 button highlight
      RGB(64, 64, 64),     // 21 3D dark shadow
      RGB(212, 208, 200),  // 22 3D light
      RGB(0, 0, 0),        // 23 tooltip text
      RGB(255, 255, 225),  // 24 tooltip background
  };
  if (index < 0 || index >= static_cast<int>(kClassic.size())) {
    throw RuntimeError(380, "Invalid property value");
  }
  return kClassic[static_cast<std::size_t>(index)];
}

}  // namespace toolkit
