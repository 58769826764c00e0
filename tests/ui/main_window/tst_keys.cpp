// The main window's keyboard commands, from whichever control has the focus.
#include <QTest>
#include <memory>
#include <string>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "tests/ui/support/fake_services.h"
#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

namespace {

// Everything a command must leave as it was.
struct MainState {
  // Surfaces compare by pixel content, so a redraw that gives identical pixels still counts as
  // unchanged.
  image::Surface pic1, pic2;
  std::string rotateText, slideText, side;
  std::int16_t rotate = 0, slide = 0, fill = 0;
  float panelLeft = 0;
  // The defaulted comparison checks every field, including the panel's position.
  bool operator==(const MainState&) const = default;

  // Braced initialization fills fields in declaration order: two surfaces, the two value texts,
  // the side, the three control values, then the panel left.
  static MainState Of(FrmMain& f) {
    return {f.Pic1.Surface(),        f.Pic2.Surface(),       f.txtRotateValue.Text(), f.txtSlideValue.Text(), f.strSide,
            f.HScrollRotate.Value(), f.HScrollSlide.Value(), f.chkBGFill.Value(),     f.Pic3.Left()};
  }
};

}  // namespace

// Each row presses one key combination with the focus on a chosen main window control and checks
// its one outcome against a snapshot of MainState.
class KeysTest : public QObject {
  Q_OBJECT

 private:
  FakeServices fake;
  std::unique_ptr<Lifecycle> program;

  FrmMain& frmMain() { return program->frmMain(); }
  FrmDemo& frmDemo() { return program->frmDemo(); }

  // Any name not listed, "picture" included, falls back to Pic1.
  QWidget* FocusTarget(const QString& focus) {
    FrmMain& f = frmMain();
    if (focus == "slide bar") return f.HScrollSlide.Widget();
    if (focus == "value box") return f.txtRotateValue.Widget();
    if (focus == "check box") return f.chkBGFill.Widget();
    return f.Pic1.Widget();
  }

 private slots:
  // A fresh program per row means each row sees exactly one key press; rotate 12 and fill 1 give a
  // state a command could disturb.
  void init() {
    fake = FakeServices{};
    fake.Install();
    program = std::make_unique<Lifecycle>();
    program->Main();
    QApplication::processEvents();
    frmMain().HScrollRotate.SetValue(12);
    frmMain().chkBGFill.SetValue(1);
  }
  void cleanup() {
    toolkit::App().ResetEndedForTesting();
    program.reset();
  }

  void commandTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("outcome");  // a box's text, "demo", "exit" or "" for nothing
    const int ctrl = Qt::ControlModifier;
    const auto row = [](const char* name, int key, int modifiers, const char* focus, const char* outcome) {
      QTest::newRow(name) << key << modifiers << QString(focus) << QString(outcome);
    };
    row("Ctrl+F1", Qt::Key_F1, ctrl, "picture", "ResetMe");
    row("Ctrl+F4", Qt::Key_F4, ctrl, "picture", "PrintMe");
    row("Ctrl+Enter", Qt::Key_Return, ctrl, "picture", "TakePicture");
    // The keypad's Enter arrives as Key_Enter with KeypadModifier and must act like Ctrl+Return.
    row("Ctrl+keypad Enter", Qt::Key_Enter, ctrl | Qt::KeypadModifier, "picture", "TakePicture");
    row("Ctrl+F4 in a value box", Qt::Key_F4, ctrl, "value box", "PrintMe");
    row("Ctrl+F9", Qt::Key_F9, ctrl, "picture", "demo");
    row("Ctrl+F9 in the slide bar", Qt::Key_F9, ctrl, "slide bar", "demo");
    row("Ctrl+F9 in a value box", Qt::Key_F9, ctrl, "value box", "demo");
    row("Ctrl+F12", Qt::Key_F12, ctrl, "picture", "exit");
    row("Ctrl+F12 in the slide bar", Qt::Key_F12, ctrl, "slide bar", "exit");
    row("Ctrl+F12 in a value box", Qt::Key_F12, ctrl, "value box", "exit");
    // From here every row expects nothing: keys without Ctrl, Ctrl with an extra Shift or Alt, and
    // Ctrl with keys that have no command.
    row("F1", Qt::Key_F1, 0, "picture", "");
    row("F4", Qt::Key_F4, 0, "picture", "");
    row("F9", Qt::Key_F9, 0, "picture", "");
    row("F12", Qt::Key_F12, 0, "picture", "");
    row("Enter", Qt::Key_Return, 0, "picture", "");
    row("Ctrl+Shift+F12", Qt::Key_F12, ctrl | Qt::ShiftModifier, "picture", "");
    row("Ctrl+Alt+F9", Qt::Key_F9, ctrl | Qt::AltModifier, "picture", "");
    row("Ctrl+Shift+Enter", Qt::Key_Return, ctrl | Qt::ShiftModifier, "picture", "");
    row("Ctrl+F2", Qt::Key_F2, ctrl, "picture", "");
    row("Ctrl+A", Qt::Key_A, ctrl, "picture", "");
  }
  void commandTable() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QString, outcome);
    FrmMain& f = frmMain();
    QWidget* target = FocusTarget(focus);
    target->setFocus();
    const MainState before = MainState::Of(f);
    const int updates = fake.clears[&f.Pic1];
    // keyClick sends both press and release to the focused target.
    QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));

    // The exit unloads both forms, so there is no window state left to compare.
    if (outcome == "exit") {
      QCOMPARE(fake.ends, std::vector<int>{0});
      QCOMPARE(f.GetState(), toolkit::Form::State::NotLoaded);
      QCOMPARE(frmDemo().GetState(), toolkit::Form::State::NotLoaded);
      return;
    }
    QVERIFY(fake.ends.empty());
    if (outcome == "demo") {
      QVERIFY(!f.Visible());
      QVERIFY(frmDemo().Visible());
      return;
    }
    QVERIFY(f.Visible());
    if (outcome.isEmpty()) {
      QVERIFY(fake.boxes.empty());
    } else {
      QCOMPARE(fake.boxes.size(), std::size_t{1});
      QCOMPARE(QString::fromStdString(fake.boxes[0].text), outcome);
      // Every command's box uses this title and buttons value 0.
      QCOMPARE(fake.boxes[0].title, std::string("Trelvik"));
      QCOMPARE(fake.boxes[0].buttons, 0);
    }
    // Runs anything the command posted before the state and the update count are compared.
    QApplication::processEvents();
    QVERIFY(MainState::Of(f) == before);
    QCOMPARE(fake.clears[&f.Pic1], updates);
  }
};

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, ProgramSetup());
  KeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_keys.moc"
