// Keyboard commands: Ctrl alone with F1, F4, F9, F12 or Enter. The key is
// never consumed; it goes on to the focused control afterwards.
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/key_codes.h"

void FrmMain::Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) {
  if (shift != toolkit::kCtrlMask) return;
  if (keyCode == toolkit::vbKeyF1) {
    ResetMe();
  } else if (keyCode == toolkit::vbKeyF4) {
    PrintMe();
  } else if (keyCode == toolkit::vbKeyF9) {
    actions_.SwitchToDemo();
  } else if (keyCode == toolkit::vbKeyF12) {
    actions_.ExitApplication();
  } else if (keyCode == toolkit::vbKeyReturn) {
    TakePicture();
  }
}

// Closing either window from the window system ends the program as Ctrl+F12
// does: closing just this one would leave a process with no window to reach.
void FrmMain::Form_QueryUnload(std::int16_t&, std::int16_t) { actions_.ExitApplication(); }

void FrmMain::PrintMe() { toolkit::App().MsgBox("PrintMe"); }
void FrmMain::ResetMe() { toolkit::App().MsgBox("ResetMe"); }
void FrmMain::TakePicture() { toolkit::App().MsgBox("TakePicture"); }
