// A long run of random operator input against both windows, in simulated
// time: after every update the result must be symmetric and equal to what the
// literal per-pixel procedures draw, the slideshow must not nest, and memory
// must stay flat. Seeded: TRELVIK_SOAK_SEED and TRELVIK_SOAK_ACTIONS replay a
// failing run.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "tests/support/oracle.h"
#include "tests/support/surface_diff.h"
#include "tests/ui/support/fake_keys.h"
#include "tests/ui/support/fake_services.h"
#include "tests/ui/support/input.h"
#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

namespace {

// Second field of statm, resident pages, at 4 KiB each: 12000 pages give 48000 KiB. An unreadable
// file leaves it 0.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// Unset gives the fallback; a value that is not a number parses as 0, so TRELVIK_SOAK_ACTIONS=abc
// runs no actions.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value ? std::strtoull(value, nullptr, 10) : fallback;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature; any other compiler counts
// as running without it.
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace

// Drives the real program inside the fake services: one seeded generator picks every action, and
// the last action's index and label go into the single recorded failure.
class SoakTest : public QObject {
  Q_OBJECT

 private:
  FakeServices fake;
  std::unique_ptr<Lifecycle> program;
  // Seeded once in initTestCase; the same seed and action count draw the same sequence of actions.
  std::mt19937_64 rng;
  std::uint64_t seed = 0;
  std::uint64_t actionIndex = 0;
  std::string action;
  // Only the first failure is kept, so follow-on errors cannot hide its cause.
  std::string failure;
  image::Surface photo;
  long updatesChecked = 0;
  long literalChecks = 0;
  // 371 by 468, the size VerifyUpdate's loops assume for the window's pictures.
  image::Surface pic1{371, 468};  // the literal drawing, reused between checks
  image::Surface expected{371, 468};

  FrmMain& frmMain() { return program->frmMain(); }
  FrmDemo& frmDemo() { return program->frmDemo(); }

  // Both ends are included: Uniform(0, 1) gives 0 or 1.
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Records without stopping; the QVERIFY2 after each action ends the test.
  void Fail(const std::string& what) {
    if (!failure.empty()) return;
    std::ostringstream out;
    out << what << " (seed " << seed << ", action " << actionIndex << ": " << action << ")";
    failure = out.str();
  }

  // The whole result, checked against the literal procedures for the inputs
  // the window holds now.
  void VerifyUpdate() {
    ++updatesChecked;
    FrmMain& f = frmMain();
    const image::Surface& pic2 = f.Pic2.Surface();
    // Mirror about x = 185.5: x = 1 pairs with 370 and 185 with 186. Row 0 and column 0 are left
    // out of the check.
    for (int y = 1; y < 468; ++y) {
      const image::Pixel* row = pic2.Row(y);
      for (int x = 1; x < 371; ++x) {
        if (row[x] != row[371 - x]) {
          return Fail("result not symmetric at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        }
      }
    }
    // The inputs are read back from the controls, so the literal drawing sees exactly what the
    // handler used.
    const image::oracle::UpdateInputs inputs{f.HScrollSlide.Value(), static_cast<float>(f.HScrollRotate.Value()),
                                             f.strSide, f.chkBGFill.Value() != 0};
    image::PictureSize size;
    // Redraws both pictures from the photo kept at the start, then compares each one whole.
    image::oracle::RenderUpdateLiteral(&photo, pic1, expected, inputs, size);
    ++literalChecks;
    if (!(pic1 == f.Pic1.Surface())) return Fail("modified photo differs from the literal drawing");
    if (!(expected == pic2)) return Fail("result differs from the literal procedures");
  }

  // Every handler that runs an update is followed by the check.
  void WrapHandlers() {
    FrmMain& f = frmMain();
    // Each handler is replaced by one holding a copy of the old, so the check runs after the real
    // update. Wrapping twice would check twice.
    for (std::function<void()>* handler : {&f.chkBGFill.Click, &f.HScrollRotate.Change, &f.HScrollRotate.Scroll,
                                           &f.HScrollSlide.Change, &f.HScrollSlide.Scroll, &f.Pic3.Click}) {
      *handler = [this, inner = *handler] {
        inner();
        VerifyUpdate();
      };
    }
  }

  QScrollBar* RandomBar(std::string& name) {
    FrmMain& f = frmMain();
    const bool rotate = Uniform(0, 1) == 1;
    name = rotate ? "rotate bar" : "slide bar";
    return static_cast<QScrollBar*>((rotate ? f.HScrollRotate : f.HScrollSlide).Widget());
  }

  // The demo is left by a scheduled Ctrl+F9 1 to 7000 ms later; one visit in three also schedules
  // a return to the demo and a second exit, so a new pass can begin before the old one ends.
  void VisitDemo() {
    // Back after a while; sometimes back to the demo again before its pass ends.
    const std::int64_t back = fake.nowMs + Uniform(1, 7000);
    fake.schedule.emplace(back, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    if (Uniform(0, 2) == 0) {
      fake.schedule.emplace(back + Uniform(1, 3000), [this] {
        if (frmMain().Visible()) PostKey(frmMain(), Qt::Key_F9, Qt::ControlModifier);
      });
      fake.schedule.emplace(back + 4000 + Uniform(1, 3000), [this] {
        if (frmDemo().Visible()) PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier);
      });
    }
    QTest::keyClick(frmMain().Pic1.Widget(), Qt::Key_F9, Qt::ControlModifier);
    // Each pump runs a pending activation; a slideshow returns once the demo
    // window is hidden and its pass is over.
    for (int pumps = 0; pumps < 10 && !frmMain().Visible(); ++pumps) {
      toolkit::PumpPendingMessages();
    }
    fake.schedule.clear();  // keys for a window that is gone by now
    if (!frmMain().Visible()) Fail("the main window did not come back from the demo");
  }

  // pick in 0 to 99 sets the weights: 14 arrows, 14 track clicks, 12 drags, 10 keys, 8 resets, 8
  // fill toggles, 2 panel and 2 caption clicks, 6 placeholder keys, 8 wrong modifiers, 4 typing, 9
  // assignments and 3 demo visits.
  void RunOne() {
    FrmMain& f = frmMain();
    const int pick = Uniform(0, 99);
    std::string bar;
    if (pick < 14) {
      QScrollBar* b = RandomBar(bar);
      const bool add = Uniform(0, 1) == 1;
      action = bar + (add ? " right arrow" : " left arrow");
      Click(b, ScrollPart(b, add ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine).center());
    } else if (pick < 28) {
      QScrollBar* b = RandomBar(bar);
      const bool add = Uniform(0, 1) == 1;
      action = bar + (add ? " track right" : " track left");
      const QRect r = ScrollPart(b, add ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
      // A track part is empty when the thumb sits at that end, and the action is skipped.
      if (r.isEmpty()) return;
      Click(b, r.center());
    } else if (pick < 40) {
      QScrollBar* b = RandomBar(bar);
      const int dx = Uniform(-20, 20);
      action = bar + " thumb drag by " + std::to_string(dx);
      // A drag by 0 becomes 1, so every drag moves the thumb.
      DragThumb(b, dx == 0 ? 1 : dx);
    } else if (pick < 50) {
      QScrollBar* b = RandomBar(bar);
      const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
      const Qt::Key key = keys[Uniform(0, 5)];
      action = bar + " key " + std::to_string(int(key));
      b->setFocus();
      QTest::keyClick(b, key);
    } else if (pick < 58) {
      const bool rotate = Uniform(0, 1) == 1;
      action = rotate ? "rotate Reset" : "slide Reset";
      QWidget* button = (rotate ? f.cmdCenterRotate : f.cmdCenterSlide).Widget();
      Click(button, button->rect().center());
    } else if (pick < 66) {
      action = "BG Fill toggle";
      QWidget* check = f.chkBGFill.Widget();
      Click(check, QPoint(5, check->height() / 2));
    } else if (pick < 68) {
      action = "panel click";
      Click(f.Pic3.Widget(), QPoint(Uniform(3, 40), Uniform(3, 400)));
    } else if (pick < 70) {
      action = "caption click";
      Click(f.Label3.Widget(), f.Label3.Widget()->rect().center());
    } else if (pick < 76) {
      const Qt::Key keys[] = {Qt::Key_F1, Qt::Key_F4, Qt::Key_Return, Qt::Key_Enter};
      const Qt::Key key = keys[Uniform(0, 3)];
      action = "placeholder key " + std::to_string(int(key));
      const std::size_t boxes = fake.boxes.size();
      QTest::keyClick(f.Pic1.Widget(), key, Qt::ControlModifier);
      // With Ctrl each of these keys must open exactly one message box.
      if (fake.boxes.size() != boxes + 1) Fail("no message box");
    } else if (pick < 84) {
      const Qt::Key keys[] = {Qt::Key_F1, Qt::Key_F4, Qt::Key_F9, Qt::Key_F12, Qt::Key_Return, Qt::Key_A};
      const Qt::KeyboardModifiers wrong[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier,
                                             Qt::ControlModifier | Qt::ShiftModifier,
                                             Qt::ControlModifier | Qt::AltModifier};
      const Qt::Key key = keys[Uniform(0, 5)];
      const Qt::KeyboardModifiers mods = wrong[Uniform(0, 4)];
      action = "wrong-modifier key " + std::to_string(int(key)) + " mods " + std::to_string(int(mods));
      const std::size_t boxes = fake.boxes.size();
      QTest::keyClick(f.Pic2.Widget(), key, mods);
      // With the wrong modifiers no box may open, no end may be asked for and the window must stay
      // shown.
      if (fake.boxes.size() != boxes || !fake.ends.empty() || !f.Visible()) Fail("a wrong key did something");
    } else if (pick < 88) {
      action = "typing into a value box";
      auto* edit = static_cast<QLineEdit*>(f.txtSlideValue.Widget());
      edit->setFocus();
      QTest::keyClicks(edit, QString::number(Uniform(0, 999)));
    } else if (pick < 97) {
      // The label records the pick, not the assigned value; the value is set directly, without a
      // click.
      action = "assignment of " + std::to_string(pick);
      (Uniform(0, 1) ? f.HScrollRotate : f.HScrollSlide).SetValue(static_cast<std::int16_t>(Uniform(-100, 100)));
    } else {
      action = "visit to the demo window";
      VisitDemo();
    }
  }

 private slots:
  void initTestCase() {
    fake.Install();
    // 2^50 ms, far beyond the simulated time of the run.
    fake.limitMs = std::int64_t{1} << 50;
    seed = EnvNumber("TRELVIK_SOAK_SEED", 20261212);
    rng.seed(seed);
    program = std::make_unique<Lifecycle>();
    program->Main();
    toolkit::PumpPendingMessages();
    // Taken after the first pump, once the photo has been loaded into Pic0.
    photo = frmMain().Pic0.Picture()->Pixels();
    // Last, once the program has set up the handlers it wraps.
    WrapHandlers();
  }

  void randomOperatorInput() {
    const std::uint64_t actions = EnvNumber("TRELVIK_SOAK_ACTIONS", 10000);
    long residentAfterWarmUp = 0;
    for (actionIndex = 1; actionIndex <= actions; ++actionIndex) {
      // A changed count means an activation ran an update outside the wrapped handlers.
      const int activations = fake.activations[&frmMain()];
      RunOne();
      // Handlers are checked as they run; the activation's update here.
      if (failure.empty() && fake.activations[&frmMain()] != activations) VerifyUpdate();
      QVERIFY2(failure.empty(), failure.c_str());
      QVERIFY2(frmMain().Visible(), action.c_str());
      QVERIFY2(fake.deepestSleep == 0, action.c_str());  // no slideshow inside another
      QVERIFY2(fake.ends.empty(), action.c_str());
      // Growth is measured from action 1000, after the warm-up; with fewer actions there is no
      // baseline and the limit is not checked.
      if (actionIndex == 1000) residentAfterWarmUp = ResidentKiB();
    }
    const long residentAtEnd = ResidentKiB();
    qInfo(
        "soak: seed %llu, %llu actions, %ld updates checked (%ld against the literal procedures), "
        "%lld simulated s, peak slideshow depth %d, resident %ld KiB after 1000 actions, %ld KiB at the end",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(actions), updatesChecked, literalChecks,
        static_cast<long long>(fake.nowMs / 1000), fake.deepestSleep + 1, residentAfterWarmUp, residentAtEnd);
    // The address sanitizer keeps freed memory in quarantine; growth there says
    // nothing about the program.
    if (!kUnderAddressSanitizer && actions >= 1000) QVERIFY(residentAtEnd - residentAfterWarmUp <= 2048);
  }

  // Runs after the soak, since Qt Test runs slots in the order they are declared. Ctrl+F12 must
  // end with status 0, seen in fake.ends.
  void exitEndsTheProcessAfterwards() {
    QTest::keyClick(frmMain().Pic1.Widget(), Qt::Key_F12, Qt::ControlModifier);
    QCOMPARE(fake.ends, std::vector<int>{0});
  }

  // Releases the program while the application object still exists.
  void cleanupTestCase() { program.reset(); }
};

int main(int argc, char** argv) {
  // The application comes first, with the real program's setup, because the windows need it.
  toolkit::Application app(argc, argv, ProgramSetup());
  SoakTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
