// The program exactly as it starts, ending at the main window's first paint.
#include <QApplication>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "first_paint.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/form.h"

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, ProgramSetup());
  Lifecycle program;
  FrmMain& main = program.frmMain();
  ExitOnFirstPaint filter([&main](const QWidget* window) { return toolkit::Form::FromWidget(window) == &main; });
  QApplication::instance()->installEventFilter(&filter);
  program.Main();
  return app.Exec();
}
