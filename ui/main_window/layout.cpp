// The load: the window takes the screen, and the boxes, captions and frame are
// placed in proportion to it. Every right-hand side is worked out in double
// precision from the single-precision properties and stored back in single
// precision; nothing is made whole.
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

void FrmMain::Form_Load() {
  const toolkit::Application& app = toolkit::App();
  SetWidth(app.ScreenWidth());
  SetHeight(app.ScreenHeight());
  SetTop(0);
  SetLeft(0);

  lblTrelvik.SetTop(Height() * 0.02);
  lblTrelvik.SetLeft(Width() * 0.02);
  lblTrelvik.SetWidth(Width() * 0.96);

  Pic0.SetHeight(7080);
  Pic1.SetHeight(7080);
  Pic2.SetHeight(7080);
  Pic3.SetHeight(7080);

  Pic1.SetLeft((static_cast<double>(Width()) - Pic1.Width() - Pic2.Width()) / 3);
  Pic2.SetLeft(static_cast<double>(Pic1.Left()) + Pic1.Left() + Pic1.Width());

  Pic0.SetTop(Height() * 0.16);
  Pic1.SetTop(Height() * 0.16);
  Pic2.SetTop(Height() * 0.16);
  Pic3.SetTop(Height() * 0.16);

  lblOrig.SetLeft(Pic1.Left());
  lblOrig.SetTop(Pic1.Top() - 500.0);
  lblFinal.SetLeft(Pic2.Left());
  lblFinal.SetTop(Pic2.Top() - 500.0);

  fraControls.SetLeft((static_cast<double>(Pic1.Width()) - fraControls.Width()) / 2 + Pic1.Left());
  fraControls.SetTop(Height() * 0.83);

  Pic3.SetWidth(Pic1.Width() / 2.0);

  strSide = "LEFT";
  Pic3_Click();
}
