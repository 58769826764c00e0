#pragma once
// The program's lifecycle: startup, the switches between the two windows and
// the exit. It owns the two program-wide window instances, creates each on
// first reference, hands each the switch and exit it may ask for, and
// destroys both when it goes, which must be before the toolkit's application.
#include <memory>

class FrmMain;
class FrmDemo;

class Lifecycle {
 public:
  Lifecycle();
  ~Lifecycle();
  Lifecycle(const Lifecycle&) = delete;
  Lifecycle& operator=(const Lifecycle&) = delete;

  FrmMain& frmMain();
  FrmDemo& frmDemo();

  // Shows the main window and loads the demo window without showing it.
  void Main();
  // Hides the main window, then shows the demo window.
  void SwitchToDemo();
  // Hides the demo window, then shows the main window.
  void SwitchToMain();
  // Unloads the demo window, then the main window, and ends the process.
  [[noreturn]] void ExitApplication();

 private:
  std::unique_ptr<FrmMain> main_;
  std::unique_ptr<FrmDemo> demo_;
};
