#pragma once
// The demo window: five sample results shown one at a time, centred on the
// screen, a second each, for as long as the window is visible.
#include <array>
#include <cstdint>
#include <functional>

#include "ui/demo_window/slideshow.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/picture_box.h"

class FrmDemoTest;

class FrmDemo : public toolkit::Form {
 public:
  // What the window's keys hand on to the program around it.
  struct Actions {
    std::function<void()> SwitchToMain;
    // Ends the process; never returns.
    std::function<void()> ExitApplication;
  };
  explicit FrmDemo(Actions actions);

  std::array<toolkit::PictureBox, 5> DemoPic{toolkit::PictureBox{"DemoPic(0)"}, toolkit::PictureBox{"DemoPic(1)"},
                                             toolkit::PictureBox{"DemoPic(2)"}, toolkit::PictureBox{"DemoPic(3)"},
                                             toolkit::PictureBox{"DemoPic(4)"}};

 protected:
  void Design() override;
  void Form_Load() override;
  void Form_Activate() override;
  void Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unloadMode) override;

 private:
  friend class ::FrmDemoTest;
  void CenterControl(toolkit::Control& control);
  void RunSlideshow();
  void ShowOnly(int index);

  Actions actions_;
  Slideshow slideshow_;
};
