#include "app/forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

namespace {
std::unique_ptr<FrmMain> gMain;
std::unique_ptr<FrmDemo> gDemo;
}  // namespace

FrmMain& frmMain() {
  if (!gMain) gMain = std::make_unique<FrmMain>();
  return *gMain;
}

FrmDemo& frmDemo() {
  if (!gDemo) gDemo = std::make_unique<FrmDemo>();
  return *gDemo;
}

void DestroyFormsForTesting() {
  // Windows unloaded by an exit that a test stopped short are still waiting
  // for the message loop to delete them.
  toolkit::App().ResetEndedForTesting();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gDemo.reset();
  gMain.reset();
}
