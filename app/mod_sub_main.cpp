/*
 * Drives the two windows that frmMain and frmDemo make on first call: startup, the switch each
 * way, and the exit that unloads both.
 */
#include "app/mod_sub_main.h"

#include "app/forms.h"
#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

void Main() {
  FrmMain& main = frmMain();
  main.Show();
  FrmDemo& demo = frmDemo();
  demo.Hide();
}

void SwitchToDemo() {
  frmMain().Hide();
  frmDemo().Show();
}

void SwitchToMain() {
  frmDemo().Hide();
  frmMain().Show();
}

void ExitApplication() {
  frmDemo().Unload();
  frmMain().Unload();
  toolkit::App().End(0);
}
