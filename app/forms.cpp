#include "app/forms.h"

#include <memory>

#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"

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
  gDemo.reset();
  gMain.reset();
}
