// The main window: its layout on real screen sizes, the update cycle as the
// operator drives it, the half selector panel and the keyboard commands.
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/program_setup.h"
#include "tests/ui/support/fake_services.h"
#include "tests/ui/support/input.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

// Tests FrmMain on its own: its Actions callbacks only count calls, so the switch and exit keys
// never reach a Lifecycle.
class FrmMainTest : public QObject {
  Q_OBJECT

 private:
  FakeServices fake;
  std::unique_ptr<FrmMain> form;
  // One entry per busy pause, recorded by onBusy, which traces the panel's slide one step at a
  // time.
  std::vector<float> panelPositions;
  int switches = 0;
  int exits = 0;

  // Loads the window (without showing it) on a screen of the given size.
  FrmMain& Load(int width, int height) {
    fake.screenWidth = width;
    fake.screenHeight = height;
    form = std::make_unique<FrmMain>(
        FrmMain::Actions{.SwitchToDemo = [this] { ++switches; }, .ExitApplication = [this] { ++exits; }});
    panelPositions.clear();
    // Reset on every load, so the trail begins with the slide the constructor itself runs.
    fake.onBusy = [this] { panelPositions.push_back(form->Pic3.Left()); };
    // Hidden so the Load tests see a loaded window that has not been shown or activated.
    form->Hide();
    return *form;
  }
  FrmMain& ShowAt1024() {
    Load(1024, 768);
    form->Show();
    // Lets the show and activation events run; activation adds one update to the one made at load.
    QApplication::processEvents();
    return *form;
  }
  // Clears of Pic1 stand for updates, since each update redraws that box.
  int Updates() { return fake.clears[&form->Pic1]; }
  void ClickPanel(QPoint pos) { Click(form->Pic3.Widget(), pos); }
  QScrollBar* Bar(toolkit::HScrollBar& bar) { return static_cast<QScrollBar*>(bar.Widget()); }

 private slots:
  void init() {
    fake = FakeServices{};
    fake.Install();
    switches = 0;
    exits = 0;
  }
  void cleanup() { form.reset(); }

  // All values are twips; the rows fit Pic1 left = width/3 − 3750 and Pic2 left = 2·width/3 −
  // 1875, e.g. 15360/3 − 3750 = 1370 at 1024 and 9600/3 − 3750 = −550 at 640.
  void layoutFollowsTheScreen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("property");
    QTest::addColumn<float>("expected");
    const auto row = [](const char* name, int w, int h, const char* control, const char* property, float value) {
      QTest::newRow(name) << w << h << QString(control) << QString(property) << value;
    };
    row("1024 window width", 1024, 768, "window", "Width", 15360);
    row("1024 window height", 1024, 768, "window", "Height", 11520);
    row("1024 title top", 1024, 768, "lblTrelvik", "Top", 230.39999389648438f);
    row("1024 title left", 1024, 768, "lblTrelvik", "Left", 307.20001220703125f);
    row("1024 title width", 1024, 768, "lblTrelvik", "Width", 14745.599609375f);
    row("1024 title height", 1024, 768, "lblTrelvik", "Height", 855);
    row("1024 Pic0 height", 1024, 768, "Pic0", "Height", 7080);
    row("1024 Pic1 left", 1024, 768, "Pic1", "Left", 1370);
    row("1024 Pic2 left", 1024, 768, "Pic2", "Left", 8365);
    row("1024 Pic3 top", 1024, 768, "Pic3", "Top", 1843.199951171875f);
    row("1024 Pic0 top", 1024, 768, "Pic0", "Top", 1843.199951171875f);
    row("1024 lblOrig left", 1024, 768, "lblOrig", "Left", 1370);
    row("1024 lblOrig top", 1024, 768, "lblOrig", "Top", 1343.199951171875f);
    row("1024 lblFinal left", 1024, 768, "lblFinal", "Left", 8365);
    row("1024 lblFinal top", 1024, 768, "lblFinal", "Top", 1343.199951171875f);
    row("1024 frame left", 1024, 768, "fraControls", "Left", 515);
    row("1024 frame top", 1024, 768, "fraControls", "Top", 9561.599609375f);
    row("1024 panel width", 1024, 768, "Pic3", "Width", 2812.5f);
    row("1024 panel left", 1024, 768, "Pic3", "Left", 1370);
    // At 1050 pixels, 15750/3 − 3750 = 1500, which equals the panel's starting left.
    row("1050 Pic1 left is the panel's", 1050, 768, "Pic1", "Left", 1500);
    row("1280 Pic1 left", 1280, 1024, "Pic1", "Left", 2650);
    row("1280 Pic2 left", 1280, 1024, "Pic2", "Left", 10925);
    row("1280 frame left", 1280, 1024, "fraControls", "Left", 1795);
    row("640 Pic1 overhangs", 640, 480, "Pic1", "Left", -550);
    row("640 Pic2 overhangs", 640, 480, "Pic2", "Left", 4525);
    row("800 boxes top", 800, 600, "Pic1", "Top", 1440);
    row("800 frame on the boxes", 800, 600, "fraControls", "Top", 7470);
  }
  // The control is found by its Name() and the property read through GetProperty; a name matching
  // no control leaves actual at 0.
  void layoutFollowsTheScreen() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, control);
    QFETCH(QString, property);
    QFETCH(float, expected);
    FrmMain& f = Load(width, height);
    const std::string name = property.toStdString();
    float actual = 0;
    if (control == "window") {
      actual = name == "Width" ? f.Width() : f.Height();
    } else {
      toolkit::Control* controls[] = {&f.lblTrelvik, &f.Pic0,    &f.Pic1,     &f.Pic2,
                                      &f.Pic3,       &f.lblOrig, &f.lblFinal, &f.fraControls};
      for (toolkit::Control* c : controls) {
        if (QString::fromStdString(c->Name()) == control) actual = c->GetProperty(name);
      }
    }
    QCOMPARE(actual, expected);
  }

  void drawingSurfacesAreThePhotoSize() {
    FrmMain& f = Load(1024, 768);
    QCOMPARE(f.Pic1.Surface().Width(), 371);
    QCOMPARE(f.Pic1.Surface().Height(), 468);
    QCOMPARE(f.Pic2.Surface().Width(), 371);
    QCOMPARE(f.Pic2.Surface().Height(), 468);
    QCOMPARE(f.lngPicWidth, 371);
    QCOMPARE(f.lngPicHeight, 468);
    QVERIFY(!f.Pic0.Visible());
    QCOMPARE(f.Pic0.Width(), 5595.0f);
  }

  // Loading slides the panel from 1500 down to Pic1's 1370 one twip per pause: 130 steps plus the
  // start give 131 positions, and 1000 busy iterations per pause give 131000.
  void loadSlidesThePanelOverTheLeftHalfBeforeTheWindowShows() {
    FrmMain& f = Load(1024, 768);
    QVERIFY(!f.Visible());
    QCOMPARE(panelPositions.size(), std::size_t{131});
    QCOMPARE(panelPositions.front(), 1500.0f);
    QCOMPARE(panelPositions.back(), 1370.0f);
    QCOMPARE(f.strSide, std::string("RIGHT"));
    QCOMPARE(f.txtRotateValue.Text(), std::string("0"));
    QCOMPARE(f.txtSlideValue.Text(), std::string("0"));
    QCOMPARE(Updates(), 1);
    QCOMPARE(fake.busyIterations, std::int64_t{131 * 1000});
  }

  void activationAfterTheShowRunsOneMoreUpdate() {
    ShowAt1024();
    QCOMPARE(Updates(), 2);
    QCOMPARE(form->chkBGFill.Value(), std::int16_t{0});
  }

  // Each slide covers 2812 twips in one-twip steps, 1370 to 4182 inclusive, so 2813 positions;
  // each click flips the side and runs one update.
  void panelClicksSlideOneTwipAtATimeAndSwitchTheHalf() {
    FrmMain& f = ShowAt1024();
    panelPositions.clear();
    ClickPanel(QPoint(10, 10));
    QCOMPARE(panelPositions.size(), std::size_t{2813});
    for (std::size_t i = 0; i < panelPositions.size(); ++i) {
      QCOMPARE(panelPositions[i], 1370.0f + static_cast<float>(i));
    }
    QCOMPARE(f.Pic3.Left(), 4182.0f);
    QCOMPARE(f.strSide, std::string("LEFT"));
    QCOMPARE(Updates(), 3);

    panelPositions.clear();
    ClickPanel(QPoint(10, 10));
    QCOMPARE(panelPositions.size(), std::size_t{2813});
    QCOMPARE(panelPositions.front(), 4182.0f);
    QCOMPARE(panelPositions.back(), 1370.0f);
    QCOMPARE(f.strSide, std::string("RIGHT"));
    QCOMPARE(Updates(), 4);
  }

  // The target is Pic1 left plus 2812.5 rounded half to even: 1370 + 2812.5 = 4182.5 gives 4182,
  // 1375 + 2812.5 = 4187.5 gives 4188.
  void rightHalfTargetsRoundHalfToEven_data() {
    QTest::addColumn<float>("picLeft");
    QTest::addColumn<float>("target");
    QTest::newRow("1370") << 1370.0f << 4182.0f;
    QTest::newRow("1375") << 1375.0f << 4188.0f;
    QTest::newRow("2650") << 2650.0f << 5462.0f;
  }
  void rightHalfTargetsRoundHalfToEven() {
    QFETCH(float, picLeft);
    QFETCH(float, target);
    FrmMain& f = Load(1024, 768);
    f.Pic1.SetLeft(picLeft);
    f.Pic3_Click();
    QCOMPARE(f.Pic3.Left(), target);
    QCOMPARE(f.strSide, std::string("LEFT"));
  }

  // The load's slide goes from 1500 to Pic1 left 1500, so it records one position with one busy
  // call and still sets the side to RIGHT.
  void slideFromAPlaceToItselfSetsLeftOnceAndStillSwitches() {
    FrmMain& f = Load(1050, 768);  // Pic1.Left is 1500, the panel's designed place
    QCOMPARE(panelPositions, std::vector<float>{1500.0f});
    QCOMPARE(fake.busyCalls, std::int64_t{1});
    QCOMPARE(f.strSide, std::string("RIGHT"));
  }

  // The caption click must change neither the side nor the update count, while a click inside the
  // panel still switches.
  void aClickOnTheCaptionSelectsNothing() {
    FrmMain& f = ShowAt1024();
    QWidget* label = f.Label3.Widget();
    Click(label, label->rect().center());
    QCOMPARE(f.strSide, std::string("RIGHT"));
    QCOMPARE(Updates(), 2);
    ClickPanel(QPoint(f.Pic3.Widget()->width() / 2, 20));
    QCOMPARE(f.strSide, std::string("LEFT"));
  }

  // The double-click arrives as a second press, so a second slide would return the panel to 1370;
  // only one slide may happen.
  void aDoubleClickOnThePanelSlidesItOnce() {
    FrmMain& f = ShowAt1024();
    QWidget* panel = f.Pic3.Widget();
    const QPoint at(panel->width() / 2, 20);
    SendMouse(panel, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(panel, QEvent::MouseButtonRelease, at, Qt::NoButton);
    SendMouse(panel, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(panel, QEvent::MouseButtonRelease, at, Qt::NoButton);
    QCOMPARE(f.strSide, std::string("LEFT"));
    QCOMPARE(f.Pic3.Left(), 4182.0f);
    QCOMPARE(Updates(), 3);
  }

  // The click posted during the slide is only queued, so the rotate value stays 0 across all 2813
  // pauses and is handled at the processEvents below.
  void inputDuringASlideWaitsForTheSlideAndItsUpdate() {
    FrmMain& f = ShowAt1024();
    QScrollBar* bar = Bar(f.HScrollRotate);
    const QPoint track = ScrollPart(bar, QStyle::SC_ScrollBarAddPage).center();
    bool posted = false;
    std::vector<std::int16_t> valuesDuringSlide;
    fake.onBusy = [&] {
      if (!posted) {
        // A click on the rotate track arrives while the panel moves.
        QCoreApplication::postEvent(
            bar, new QMouseEvent(QEvent::MouseButtonPress, QPointF(track), bar->mapToGlobal(QPointF(track)),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            bar, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(track), bar->mapToGlobal(QPointF(track)),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        posted = true;
      }
      valuesDuringSlide.push_back(f.HScrollRotate.Value());
    };
    struct AtChange {
      std::string side;
      float panelLeft = 0;
      int updates = 0;
    } seen;
    // Wraps the handler to capture side, panel position and update count when the change fires,
    // then calls it so its update still runs.
    f.HScrollRotate.Change = [&] {
      seen = {f.strSide, f.Pic3.Left(), Updates()};
      f.HScrollRotate_Change();
    };
    ClickPanel(QPoint(10, 10));
    QCOMPARE(valuesDuringSlide.size(), std::size_t{2813});
    // The queued track click must not be handled inside the slide's busy pauses.
    QVERIFY(std::all_of(valuesDuringSlide.begin(), valuesDuringSlide.end(), [](std::int16_t v) { return v == 0; }));
    QCOMPARE(Updates(), 3);
    QApplication::processEvents();
    // Handled after the slide and after the click's own update.
    QCOMPARE(f.HScrollRotate.Value(), std::int16_t{10});
    QCOMPARE(seen.side, std::string("LEFT"));
    QCOMPARE(seen.panelLeft, 4182.0f);
    QCOMPARE(seen.updates, 3);
    QCOMPARE(Updates(), 4);
  }

  // Thirty one-pixel moves with the button held; positions counts only moves that changed the
  // value, and the test expects one update more than that count.
  void dragOverNPositionsRunsNPlusOneUpdates() {
    FrmMain& f = ShowAt1024();
    std::vector<std::string> shown;
    QScrollBar* bar = Bar(f.HScrollRotate);
    const int before = Updates();
    const QPoint start = ScrollPart(bar, QStyle::SC_ScrollBarSlider).center();
    SendMouse(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    int positions = 0;
    int last = f.HScrollRotate.Value();
    for (int dx = 1; dx <= 30; ++dx) {
      SendMouse(bar, QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
      if (f.HScrollRotate.Value() != last) {
        ++positions;
        last = f.HScrollRotate.Value();
        // The box follows the thumb during the drag.
        QCOMPARE(f.txtRotateValue.Text(), std::to_string(last));
      }
    }
    SendMouse(bar, QEvent::MouseButtonRelease, start + QPoint(30, 0), Qt::NoButton);
    QVERIFY(positions > 3);
    QCOMPARE(Updates() - before, positions + 1);
  }

  void dragToTheLeftEndShowsMinus180() {
    FrmMain& f = ShowAt1024();
    // A 400-pixel drag to the left carries the thumb past the end, where the value stops at −180.
    DragThumb(Bar(f.HScrollRotate), -400);
    QCOMPARE(f.txtRotateValue.Text(), std::string("-180"));
  }

  // A page click moves the slide bar from 0 to 10 and a line click to 11, each with exactly one
  // update.
  void clicksOnTheBarsRunOneUpdateEach() {
    FrmMain& f = ShowAt1024();
    QScrollBar* slide = Bar(f.HScrollSlide);
    int before = Updates();
    Click(slide, ScrollPart(slide, QStyle::SC_ScrollBarAddPage).center());
    QCOMPARE(f.txtSlideValue.Text(), std::string("10"));
    QCOMPARE(Updates() - before, 1);
    before = Updates();
    Click(slide, ScrollPart(slide, QStyle::SC_ScrollBarAddLine).center());
    QCOMPARE(f.txtSlideValue.Text(), std::string("11"));
    QCOMPARE(Updates() - before, 1);
  }

  // The first click moves the bar from 37 to 0 and updates once; the second finds it at 0 already
  // and must cause no update.
  void resetMovesTheBarAndItsChangeUpdatesOnce() {
    FrmMain& f = ShowAt1024();
    f.HScrollSlide.SetValue(37);
    QCOMPARE(f.txtSlideValue.Text(), std::string("37"));
    auto* reset = f.cmdCenterSlide.Widget();
    int before = Updates();
    Click(reset, reset->rect().center());
    QCOMPARE(f.HScrollSlide.Value(), std::int16_t{0});
    QCOMPARE(f.txtSlideValue.Text(), std::string("0"));
    QCOMPARE(Updates() - before, 1);
    before = Updates();
    Click(reset, reset->rect().center());
    QCOMPARE(Updates() - before, 0);
  }

  // Turning the fill off must give back exactly the surface drawn before it was turned on.
  void fillOnAndOffRunOneUpdateEachAndOffRestoresThePlainResult() {
    FrmMain& f = ShowAt1024();
    f.HScrollRotate.SetValue(30);
    const image::Surface plain = f.Pic2.Surface();
    int before = Updates();
    f.chkBGFill.SetValue(1);
    QCOMPARE(Updates() - before, 1);
    QVERIFY(!(f.Pic2.Surface() == plain));
    before = Updates();
    f.chkBGFill.SetValue(0);
    QCOMPARE(Updates() - before, 1);
    QVERIFY(f.Pic2.Surface() == plain);
  }

  // Typed text is left in the box but moves no bar; the next update rewrites both boxes from the
  // bar values, turning "99" back into "0".
  void typedTextChangesNothingAndIsOverwritten() {
    FrmMain& f = ShowAt1024();
    auto* edit = static_cast<QLineEdit*>(f.txtSlideValue.Widget());
    edit->setFocus();
    edit->selectAll();
    const image::Surface before = f.Pic1.Surface();
    const int updates = Updates();
    QTest::keyClicks(edit, "99");
    QCOMPARE(f.txtSlideValue.Text(), std::string("99"));
    QCOMPARE(f.HScrollSlide.Value(), std::int16_t{0});
    QCOMPARE(Updates(), updates);
    QVERIFY(f.Pic1.Surface() == before);
    f.HScrollRotate.SetValue(45);
    QCOMPARE(f.txtSlideValue.Text(), std::string("0"));
    QCOMPARE(f.txtRotateValue.Text(), std::string("45"));
  }

  // A second UpdateAll over the same inputs must reproduce both surfaces and both texts exactly.
  void updatesAreIdempotent() {
    FrmMain& f = ShowAt1024();
    f.HScrollRotate.SetValue(-180);
    f.chkBGFill.SetValue(1);
    const image::Surface pic1 = f.Pic1.Surface();
    const image::Surface pic2 = f.Pic2.Surface();
    f.UpdateAll();
    QVERIFY(f.Pic1.Surface() == pic1);
    QVERIFY(f.Pic2.Surface() == pic2);
    QCOMPARE(f.txtRotateValue.Text(), std::string("-180"));
    QCOMPARE(f.txtSlideValue.Text(), std::string("0"));
  }

  // A null picture makes RotatePicture return 0 and keep the last known size; no memory context
  // may stay open afterwards.
  void emptyPictureDrawsNothingAndKeepsTheSize() {
    FrmMain& f = Load(1024, 768);
    f.Pic1.Cls();
    QCOMPARE(f.RotatePicture(f.Pic1.hDC(), 0, 0, 0.0f, nullptr), 0);
    QCOMPARE(f.lngPicWidth, 371);
    QCOMPARE(f.lngPicHeight, 468);
    QVERIFY(f.Pic1.Surface() == image::Surface(371, 468));
    f.Pic0.SetPicture(nullptr);
    f.UpdateAll();
    QVERIFY(f.Pic1.Surface() == image::Surface(371, 468));
    QCOMPARE(f.Gdi().LiveMemoryContexts(), 0);
  }

  // A picture whose bitmap handle is no longer valid cannot be selected into
  // the memory context.
  void aBitmapThatCannotBeSelectedDrawsNothingButTheSizeIsTaken() {
    // The picture's bitmap handle is released before drawing, yet its 100×50 size is still taken.
    FrmMain& f = Load(1024, 768);
    const auto stale =
        std::make_shared<toolkit::StdPicture>(image::Surface(100, 50, image::Rgb{255, 0, 0}), f.SharedGdi());
    f.Gdi().Release(stale->Handle());
    f.Pic1.Cls();
    QCOMPARE(f.RotatePicture(f.Pic1.hDC(), 0, 0, 0.0f, stale.get()), 0);
    QCOMPARE(f.lngPicWidth, 100);
    QCOMPARE(f.lngPicHeight, 50);
    QVERIFY(f.Pic1.Surface() == image::Surface(371, 468));
    QCOMPARE(f.Gdi().LiveMemoryContexts(), 0);
  }

  void aFailingBlitReturnsZeroAndStillFreesTheMemoryContext() {
    FrmMain& f = Load(1024, 768);
    f.Pic1.Cls();
    const std::shared_ptr<toolkit::StdPicture> photo = f.Pic0.Picture();
    QCOMPARE(f.RotatePicture(0, 0, 0, 0.0f, photo.get()), 0);  // 0 is no context
    QCOMPARE(f.Gdi().LiveMemoryContexts(), 0);
    QVERIFY(f.Pic1.Surface() == image::Surface(371, 468));
    // The photo's bitmap went back to its picture: the next drawing uses it.
    QVERIFY(f.RotatePicture(f.Pic1.hDC(), 0, 0, 0.0f, photo.get()) != 0);
    QVERIFY(!(f.Pic1.Surface() == image::Surface(371, 468)));
    QCOMPARE(f.Gdi().LiveMemoryContexts(), 0);
  }

  // The keys only invoke the Actions callbacks; hiding and unloading belong to whoever supplies
  // them.
  void switchAndExitKeysAreHandedToTheProgram() {
    FrmMain& f = ShowAt1024();
    QTest::keyClick(f.Pic1.Widget(), Qt::Key_F9, Qt::ControlModifier);
    QCOMPARE(switches, 1);
    QTest::keyClick(f.Pic1.Widget(), Qt::Key_F12, Qt::ControlModifier);
    QCOMPARE(exits, 1);
    // The window itself neither hides nor unloads: that is the program's part.
    QVERIFY(f.Visible());
  }

  // For each side, the result must mirror about the centre of its 371 columns (x against 371 − x)
  // and match Pic1 on the free half: columns 187 to 370 for RIGHT, 1 to 184 for LEFT.
  void theFinalResultIsSymmetricAndMatchesTheFreeHalf() {
    FrmMain& f = ShowAt1024();
    for (const char* expectedSide : {"RIGHT", "LEFT"}) {
      QCOMPARE(f.strSide, std::string(expectedSide));
      const image::Surface& pic1 = f.Pic1.Surface();
      const image::Surface& pic2 = f.Pic2.Surface();
      for (int y = 1; y < 468; ++y) {
        for (int x = 1; x < 371; ++x) {
          QCOMPARE(pic2.GetPixel(x, y), pic2.GetPixel(371 - x, y));
        }
        const bool right = f.strSide == "RIGHT";
        for (int x = right ? 187 : 1; x <= (right ? 370 : 184); ++x) {
          QCOMPARE(pic2.GetPixel(x, y), pic1.GetPixel(x, y));
        }
      }
      // Flips the side so the second iteration checks LEFT.
      ClickPanel(QPoint(10, 10));
    }
  }
};

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, ProgramSetup());
  FrmMainTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
