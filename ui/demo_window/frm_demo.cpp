#include "ui/demo_window/frm_demo.h"

#include "assets/assets.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/key_codes.h"
#include "ui/toolkit/std_picture.h"
#include "ui/toolkit/system_colors.h"

FrmDemo::FrmDemo(Actions actions)
    : Form("Trelvik - Demo", toolkit::SystemColor(toolkit::kColorButtonFace), {0, 0, 10650, 8055}),
      actions_(std::move(actions)),
      slideshow_(static_cast<int>(DemoPic.size()), {.visible = [this] { return Visible(); },
                                                    .showOnly = [this](int index) { ShowOnly(index); },
                                                    .sleep = [](int ms) { toolkit::App().Sleep(ms); },
                                                    .pump = [] { toolkit::App().DoEvents(); }}) {}

void FrmDemo::Design() {
  // Created bottom first, so DemoPic(4) ends on top.
  for (int i = 0; i < assets::kDemoPictureCount; ++i) {
    toolkit::PictureBox& box = DemoPic[static_cast<std::size_t>(i)];
    box.Create(*this, {.rect = {0, 0, 1, 1},
                       .tabIndex = i,
                       .backColor = toolkit::SystemColor(toolkit::kColorButtonFace),
                       .border = toolkit::Border::None,
                       .scaleMode = toolkit::ScaleMode::Twips,
                       .autoSize = true});
    box.SetPicture(LoadPicture(assets::DemoPicture(i)));
  }
}

void FrmDemo::Form_Load() {
  SetWidth(toolkit::App().ScreenWidth());
  SetHeight(toolkit::App().ScreenHeight());
  SetTop(0);
  SetLeft(0);
  for (toolkit::PictureBox& box : DemoPic) CenterControl(box);
}

void FrmDemo::CenterControl(toolkit::Control& control) {
  control.SetProperty("Left", (static_cast<double>(Width()) - control.GetProperty("Width")) / 2);
  control.SetProperty("Top", (static_cast<double>(Height()) - control.GetProperty("Height")) / 2);
}

void FrmDemo::Form_Activate() { RunSlideshow(); }

// A show while an earlier loop still finishes its pass restarts that loop at
// the first picture instead of nesting a second one inside its pump.
void FrmDemo::RunSlideshow() { slideshow_.Run(); }

void FrmDemo::ShowOnly(int index) {
  for (toolkit::PictureBox& box : DemoPic) box.SetVisible(false);
  DemoPic[static_cast<std::size_t>(index)].SetVisible(true);
}

void FrmDemo::Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) {
  if (shift != toolkit::kCtrlMask) return;
  if (keyCode == toolkit::vbKeyF9) {
    actions_.SwitchToMain();
  } else if (keyCode == toolkit::vbKeyF12) {
    actions_.ExitApplication();
  }
}

// Closing either window from the window system ends the program as Ctrl+F12
// does: closing just this one would leave a process with no window to reach.
void FrmDemo::Form_QueryUnload(std::int16_t&, std::int16_t) { actions_.ExitApplication(); }
