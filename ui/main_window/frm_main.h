#pragma once
// The working window: the modified photo (Pic1), the symmetric result (Pic2),
// the cover panel that picks the half (Pic3), the hidden source photo (Pic0)
// and the frame of controls.
#include <cstdint>
#include <functional>
#include <string>

#include "image/core/update_pipeline.h"
#include "ui/toolkit/check_box.h"
#include "ui/toolkit/command_button.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/frame.h"
#include "ui/toolkit/gdi.h"
#include "ui/toolkit/hscroll_bar.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/picture_box.h"
#include "ui/toolkit/std_picture.h"
#include "ui/toolkit/text_box.h"

class FrmMainTest;

// The window is the update's stages: it draws the photo through Pic1's drawing
// context and shows each picture as it is done.
class FrmMain : public toolkit::Form, private image::UpdateStages {
 public:
  // What the keyboard commands hand on to the program around the window.
  struct Actions {
    std::function<void()> SwitchToDemo;
    // Ends the process; never returns.
    std::function<void()> ExitApplication;
  };
  explicit FrmMain(Actions actions);

  // Controls, in the designed stacking order (the first on top).
  toolkit::Frame fraControls{"fraControls"};
  toolkit::CheckBox chkBGFill{"chkBGFill"};
  toolkit::CommandButton cmdCenterRotate{"cmdCenterRotate"};
  toolkit::CommandButton cmdCenterSlide{"cmdCenterSlide"};
  toolkit::HScrollBar HScrollRotate{"HScrollRotate"};
  toolkit::HScrollBar HScrollSlide{"HScrollSlide"};
  toolkit::TextBox txtSlideValue{"txtSlideValue"};
  toolkit::TextBox txtRotateValue{"txtRotateValue"};
  toolkit::Label Label1{"Label1"};
  toolkit::Label Label2{"Label2"};
  toolkit::PictureBox Pic3{"Pic3"};
  toolkit::Label Label3{"Label3"};
  toolkit::PictureBox Pic2{"Pic2"};
  toolkit::PictureBox Pic1{"Pic1"};
  toolkit::PictureBox Pic0{"Pic0"};
  toolkit::Label lblTrelvik{"lblTrelvik"};
  toolkit::Label lblFinal{"lblFinal"};
  toolkit::Label lblOrig{"lblOrig"};

  // The source photo's size in pixels, written by every drawing.
  std::int32_t lngPicWidth = 0;
  std::int32_t lngPicHeight = 0;
  // The half the result is built from: "LEFT" or "RIGHT".
  std::string strSide;

 protected:
  void Design() override;
  void Form_Load() override;
  void Form_Activate() override;
  void Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unloadMode) override;

 private:
  friend class ::FrmMainTest;

  // Update cycle.
  void UpdateAll();
  bool DrawModifiedPhoto(image::Surface& pic1, const image::UpdateSettings& settings,
                         image::PictureSize& size) override;
  std::int32_t RotatePicture(toolkit::HDC destination, std::int32_t xOffset, std::int32_t yOffset, float angle,
                             const toolkit::StdPicture* picture);
  void ClearResult(image::Surface& pic2) override;
  void ResultFilled() override;

  void chkBGFill_Click();
  void HScrollRotate_Change();
  void HScrollRotate_Scroll();
  void HScrollSlide_Change();
  void HScrollSlide_Scroll();
  void cmdCenterRotate_Click();
  void cmdCenterSlide_Click();

  // Half selector.
  void Pic3_Click();
  void SlidePanel(toolkit::Control& control, std::int32_t start, std::int32_t end);

  // Keyboard commands.
  void PrintMe();
  void ResetMe();
  void TakePicture();

  Actions actions_;
};
