// The cover panel: a click slides it, one twip at a time, over the half in use
// and switches the result to the half it uncovers.
#include <string>

#include "image/core/numeric.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

void FrmMain::Pic3_Click() {
  const std::string side = strSide;
  if (side == "LEFT") {
    const float panelLeft = Pic3.Left();
    const float picLeft = Pic1.Left();
    const std::int32_t end = image::RoundToInt32(picLeft);
    const std::int32_t start = image::RoundToInt32(panelLeft);
    SlidePanel(Pic3, start, end);
    strSide = "RIGHT";
  } else if (side == "RIGHT") {
    const float panelLeft = Pic3.Left();
    const float picWidth = Pic1.Width();
    const float picLeft = Pic1.Left();
    // Made whole straight from double precision: 2812.5 + 1370 gives 4182.
    const std::int32_t end = image::RoundToInt32(static_cast<double>(picWidth) / 2 + picLeft);
    const std::int32_t start = image::RoundToInt32(panelLeft);
    SlidePanel(Pic3, start, end);
    strSide = "LEFT";
  }
  UpdateAll();
}

void FrmMain::SlidePanel(toolkit::Control& control, std::int32_t start, std::int32_t end) {
  const std::int16_t step = start < end ? 1 : -1;
  const std::int32_t limit = end;
  for (std::int32_t position = start; step > 0 ? position <= limit : position >= limit;) {
    control.SetProperty("Left", position);
    toolkit::App().BusyCount(1000);
    position = image::CheckedAdd(position, step);
  }
}
