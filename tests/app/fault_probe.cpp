// Starts the real program and then makes one thing go wrong inside an event
// handler, as chosen on the command line, so that a test can watch how the
// program ends.
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "image/core/numeric.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

namespace {

void ClickPanel(FrmMain& main) {
  QWidget* panel = main.Pic3.Widget();
  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(panel, &press);
  QApplication::sendEvent(panel, &release);
}

const std::uint8_t kJunk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};

}  // namespace

int main(int argc, char** argv) {
  const std::string fault = argc > 1 ? argv[1] : "";
  toolkit::ApplicationSetup setup = ProgramSetup();
  if (fault == "bad-picture-decoded-ahead") setup.decodeAhead.push_back(kJunk);
  toolkit::Application app(argc, argv, std::move(setup));
  Lifecycle program;
  program.Main();
  QTimer::singleShot(0, [fault, &program] {
    FrmMain& main = program.frmMain();
    if (fault == "panel-overflow") {
      // A box moved beyond the 32-bit twip range: the panel's target overflows.
      main.Pic1.SetLeft(3.0e9);
      ClickPanel(main);
    } else if (fault == "bad-picture" || fault == "bad-picture-decoded-ahead") {
      main.Pic0.SetPicture(main.LoadPicture(kJunk));
    } else if (fault == "checked-arithmetic") {
      image::CheckedAdd(2147483647, 1);
    }
    std::puts("no fault raised");
  });
  return app.Exec();
}
