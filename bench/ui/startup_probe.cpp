// The program exactly as it starts, ending at the main window's first paint.
#include <QApplication>

#include "app/designed_pictures.h"
#include "app/forms.h"
#include "app/mod_sub_main.h"
#include "first_paint.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, DesignedPictures());
  FrmMain& main = frmMain();
  ExitOnFirstPaint filter([&main](const QWidget* window) { return toolkit::Application::FormOf(window) == &main; });
  QApplication::instance()->installEventFilter(&filter);
  Main();
  return app.Exec();
}
