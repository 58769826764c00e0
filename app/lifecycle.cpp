#include "app/lifecycle.h"

#include <QCoreApplication>
#include <QEvent>

#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

Lifecycle::Lifecycle() = default;

Lifecycle::~Lifecycle() {
  // Windows that an exit unloaded are still waiting for the message loop to
  // delete them; they go first, while their forms are still there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  demo_.reset();
  main_.reset();
}

FrmMain& Lifecycle::frmMain() {
  if (!main_) {
    main_ = std::make_unique<FrmMain>(FrmMain::Actions{
        .SwitchToDemo = [this] { SwitchToDemo(); },
        .ExitApplication = [this] { ExitApplication(); },
    });
  }
  return *main_;
}

FrmDemo& Lifecycle::frmDemo() {
  if (!demo_) {
    demo_ = std::make_unique<FrmDemo>(FrmDemo::Actions{
        .SwitchToMain = [this] { SwitchToMain(); },
        .ExitApplication = [this] { ExitApplication(); },
    });
  }
  return *demo_;
}

void Lifecycle::Main() {
  frmMain().Show();
  frmDemo().Hide();
}

void Lifecycle::SwitchToDemo() {
  frmMain().Hide();
  frmDemo().Show();
}

void Lifecycle::SwitchToMain() {
  frmDemo().Hide();
  frmMain().Show();
}

void Lifecycle::ExitApplication() {
  frmDemo().Unload();
  frmMain().Unload();
  toolkit::App().End(0);
}
