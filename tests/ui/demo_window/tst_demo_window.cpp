// The demo window and the switches between the windows, in simulated time:
// the slideshow's order and pace, its keys, its nesting, and the exit.
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "tests/ui/support/fake_keys.h"
#include "tests/ui/support/fake_services.h"
#include "tests/ui/support/paint_counter.h"
#include "ui/demo_window/frm_demo.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

// Drives the whole program through Lifecycle with faked services, so the slideshow runs in
// simulated milliseconds and each sleep records which demo picture was visible at that moment.
class FrmDemoTest : public QObject {
  Q_OBJECT

 private:
  FakeServices fake;
  // Rebuilt by StartProgram in every test and dropped in cleanup, so forms from one test never
  // carry into the next.
  std::unique_ptr<Lifecycle> program;
  // Filled by the onSleep hook set in init; read after Pump, it is the slideshow's sequence, one
  // entry per one-second wait.
  std::vector<int> shown;  // the one visible picture at each sleep, -1 for none or several

  FrmMain& frmMain() { return program->frmMain(); }
  FrmDemo& frmDemo() { return program->frmDemo(); }
  void SwitchToDemo() { program->SwitchToDemo(); }

  // Returns an index only when exactly one of the five boxes is visible: with boxes 1 and 3
  // visible the second hit returns -1 at once, and with none visible index stays -1.
  int VisiblePicture() {
    int index = -1;
    for (int i = 0; i < 5; ++i) {
      if (frmDemo().DemoPic[static_cast<std::size_t>(i)].Visible()) {
        if (index != -1) return -1;
        index = i;
      }
    }
    return index;
  }
  // The schedule is a multimap, so two actions at the same millisecond both stay queued; each runs
  // from inside the sleep whose clock advance reaches its key.
  void At(std::int64_t ms, std::function<void()> action) { fake.schedule.emplace(ms, std::move(action)); }
  // The screen size goes into the fake before the Lifecycle exists, so both forms lay themselves
  // out for it when they load.
  void StartProgram(int width = 1024, int height = 768) {
    fake.screenWidth = width;
    fake.screenHeight = height;
    // The old program is destroyed first, so its forms are gone before the new ones load against
    // the same fake.
    program.reset();
    program = std::make_unique<Lifecycle>();
    program->Main();
    // Lets the queued show and activation events run, so the main window is visible and activated
    // before the test acts.
    QApplication::processEvents();
  }
  void Pump() { QApplication::processEvents(); }

 private slots:
  // A fresh fake drops the previous test's schedule, hooks and counters; it is installed before
  // any form is created so every form sees it.
  void init() {
    fake = FakeServices{};
    fake.Install();
    shown.clear();
    // Runs before the clock moves on, so the entry describes the picture on show during that wait.
    fake.onSleep = [this] { shown.push_back(VisiblePicture()); };
  }
  // An exit test leaves the application marked as ended; clearing it lets the next program run.
  void cleanup() {
    toolkit::App().ResetEndedForTesting();
    program.reset();
  }

  void startupLoadsTheDemoHiddenWithItsPicturesCentred() {
    StartProgram();
    QVERIFY(frmMain().Visible());
    QCOMPARE(frmDemo().GetState(), toolkit::Form::State::Hidden);
    QCOMPARE(fake.loads[&frmMain()], 1);
    QCOMPARE(fake.loads[&frmDemo()], 1);
    QCOMPARE(fake.activations[&frmMain()], 1);
    QCOMPARE(fake.activations[&frmDemo()], 0);
    QVERIFY(fake.sleeps.empty());
    // 15360 twips is the 1024-pixel screen width at 15 twips per pixel, the same factor the
    // picture widths use below.
    QCOMPARE(frmDemo().Width(), 15360.0f);
    // All five boxes visible before the first show, the last one on top.
    for (auto& box : frmDemo().DemoPic) QVERIFY(box.Visible());
    QWidget* window = frmDemo().ClientWidget();
    // childAt returns the topmost widget at a point, so box 4 must lie above the others at the
    // window centre.
    QCOMPARE(window->childAt(window->rect().center()), frmDemo().DemoPic[4].Widget());
  }

  // Each expected place is (screen twips − picture twips) / 2 at 15 twips per pixel: picture 1 at
  // 1024×768 gives (15360 − 975·15) / 2 = 367.5 left and (11520 − 1200·15) / 2 = −3240 top, hence
  // floats and negative tops.
  void picturesAreCentredToTheHalfTwip_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::newRow("1280 picture 2") << 1280 << 1024 << 2 << 7972.5f << 5880.0f;
    QTest::newRow("1024 picture 1 overhangs") << 1024 << 768 << 1 << 367.5f << -3240.0f;
    QTest::newRow("1024 picture 4") << 1024 << 768 << 4 << 5025.0f << 2587.5f;
  }
  void picturesAreCentredToTheHalfTwip() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, index);
    QFETCH(float, left);
    QFETCH(float, top);
    StartProgram(width, height);
    const toolkit::PictureBox& box = frmDemo().DemoPic[static_cast<std::size_t>(index)];
    QCOMPARE(box.Left(), left);
    QCOMPARE(box.Top(), top);
  }

  void picturesDecodeToTheirSizes() {
    StartProgram();
    // Width and height in pixels for pictures 0 to 4; the box width must be the pixel width times
    // 15.
    const int sizes[5][2] = {{480, 640}, {975, 1200}, {217, 240}, {662, 772}, {354, 423}};
    for (int i = 0; i < 5; ++i) {
      const auto& picture = frmDemo().DemoPic[static_cast<std::size_t>(i)].Picture();
      QCOMPARE(picture->Pixels().Width(), sizes[i][0]);
      QCOMPARE(picture->Pixels().Height(), sizes[i][1]);
      QCOMPARE(frmDemo().DemoPic[static_cast<std::size_t>(i)].Width(), static_cast<float>(sizes[i][0] * 15));
    }
  }

  void slideshowStepsOnceASecondInOrderAndFinishesItsPassAfterTheSwitch() {
    StartProgram();
    // Fires inside the seventh sleep, the one that moves the clock from 6000 to 7000 ms while
    // picture 1 of the second pass is shown.
    At(6500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    // The switch happens here; the demo's loop then runs inside this call until it sees the window
    // hidden at the start of a pass.
    Pump();
    // Pictures 0..4, then 0 and 1; the switch at 7 s is handled in the pump
    // after picture 1 and the pass runs on, unseen, to picture 4.
    QCOMPARE(shown, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    QVERIFY(std::all_of(fake.sleeps.begin(), fake.sleeps.end(), [](int ms) { return ms == 1000; }));
    QVERIFY(frmMain().Visible());
    QVERIFY(!frmDemo().Visible());
    // Zero depth at every sleep means the slideshow never ran a loop inside its own pump.
    QCOMPARE(fake.deepestSleep, 0);
  }

  void keysWithOtherModifiersDoNothing() {
    StartProgram();
    // All four presses run inside the first sleep (0 to 1000 ms); none of these modifier
    // combinations may switch or exit.
    At(500, [this] {
      PostKey(frmDemo(), Qt::Key_F9, Qt::NoModifier);
      PostKey(frmDemo(), Qt::Key_F12, Qt::NoModifier);
      PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
      PostKey(frmDemo(), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    });
    At(3500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QVERIFY(fake.ends.empty());
    // Only the Ctrl+F9 at 3.5 s switched, at the pump after picture 3.
    QCOMPARE(fake.nowMs, std::int64_t{5000});
  }

  void returningToTheMainWindowUpdatesOnceAndKeepsItsState() {
    StartProgram();
    FrmMain& main = frmMain();
    main.HScrollRotate.SetValue(30);
    main.HScrollSlide.SetValue(-20);
    main.chkBGFill.SetValue(1);
    const std::string side = main.strSide;
    const image::Surface result = main.Pic2.Surface();
    // Clears of Pic1 count main window updates, so the difference below is the updates caused by
    // the round trip.
    const int updates = fake.clears[&main.Pic1];
    At(1500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QCOMPARE(fake.clears[&main.Pic1] - updates, 1);
    QCOMPARE(main.strSide, side);
    QCOMPARE(main.HScrollRotate.Value(), std::int16_t{30});
    QCOMPARE(main.HScrollSlide.Value(), std::int16_t{-20});
    QCOMPARE(main.chkBGFill.Value(), std::int16_t{1});
    // Surfaces compare by pixel content, so the result image must be the same as before the
    // switch.
    QVERIFY(main.Pic2.Surface() == result);
  }

  void aSecondShowStartsWithTheFirstPicture() {
    StartProgram();
    At(2500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    shown.clear();
    // Timed from the clock the first show left behind, so the key lands half a second into the
    // second show.
    At(fake.nowMs + 500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QCOMPARE(shown.front(), 0);
  }

  // Trace: pictures 0 to 2 fill the waits ending at 1000 to 3000 ms; the re-show at 2500 restarts
  // at 0 for the waits ending at 4000 to 8000; the 8500 key falls in picture 0's next wait, after
  // which 1 to 4 finish unseen.
  void reShowWhileAPassFinishesRestartsAtTheFirstPictureWithoutNesting() {
    StartProgram();
    At(1500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    // Back to the demo while the first loop is still finishing its pass.
    At(2500, [this] { PostKey(frmMain(), Qt::Key_F9, Qt::ControlModifier); });
    At(8500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QCOMPARE(fake.deepestSleep, 0);  // no loop ran inside another's pump
    QCOMPARE(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
  }

  void hundredQuickSwitchesStayWithinTheBoundAndTheExitStillEnds() {
    StartProgram();
    int switches = 0;
    // onPump runs at each pump before messages are handled: each of the first 100 pumps posts
    // Ctrl+F9 to the visible window, the next one posts Ctrl+F12, and later pumps post nothing.
    fake.onPump = [this, &switches] {
      if (switches == 100) {
        // The cast gives both branches of ?: the type toolkit::Form&, which PostKey takes.
        PostKey(frmDemo().Visible() ? static_cast<toolkit::Form&>(frmDemo()) : frmMain(), Qt::Key_F12,
                Qt::ControlModifier);
        ++switches;
      } else if (switches < 100) {
        PostKey(frmDemo().Visible() ? static_cast<toolkit::Form&>(frmDemo()) : frmMain(), Qt::Key_F9,
                Qt::ControlModifier);
        ++switches;
      }
    };
    SwitchToDemo();
    Pump();
    QCOMPARE(fake.ends, std::vector<int>{0});
    QCOMPARE(fake.deepestSleep, 0);
    QCOMPARE(frmMain().GetState(), toolkit::Form::State::NotLoaded);
    QCOMPARE(frmDemo().GetState(), toolkit::Form::State::NotLoaded);
  }

  void exitDuringTheSlideshowEndsInsideThePumpWithNoFurtherPicture() {
    StartProgram();
    // Fires during picture 2's wait (2000 to 3000 ms); the exit is handled in the pump after it,
    // so picture 3 is never shown.
    At(2500, [this] { PostKey(frmDemo(), Qt::Key_F12, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QCOMPARE(fake.ends, std::vector<int>{0});
    QCOMPARE(shown, (std::vector<int>{0, 1, 2}));
    QCOMPARE(frmDemo().GetState(), toolkit::Form::State::NotLoaded);
    QCOMPARE(frmMain().GetState(), toolkit::Form::State::NotLoaded);
    // With the ended flag cleared, a further Pump must not bring the unloaded main window back to
    // activation.
    const int activations = fake.activations[&frmMain()];
    toolkit::App().ResetEndedForTesting();
    Pump();
    QCOMPARE(fake.activations[&frmMain()], activations);
  }

  // A wait is recorded as unpainted when its box has had no new paint since that box's own
  // previous wait.
  void eachPictureIsPaintedBeforeItsWait() {
    StartProgram();
    std::array<int, 5> paintsAtLastWait{};
    std::vector<int> unpainted;
    // One counter per box in DemoPic order, so a VisiblePicture index selects the matching
    // counter.
    std::vector<std::unique_ptr<PaintCounter>> paintCounters;
    for (toolkit::PictureBox& box : frmDemo().DemoPic) {
      paintCounters.push_back(std::make_unique<PaintCounter>(box.Widget()));
    }
    fake.onSleep = [&] {
      const int index = VisiblePicture();
      shown.push_back(index);
      // -1 means no box or several, so there is no single picture whose paints can be judged.
      if (index < 0) return;
      const int paints = paintCounters[static_cast<std::size_t>(index)]->Count();
      // Offscreen, a window is exposed only after its activation, so the
      // first wait is judged on a real screen by the end-to-end suite; the
      // pictures of the pass finished after the switch are not on screen.
      const bool onScreen = shown.size() > 1 && frmDemo().Visible();
      if (onScreen && paints <= paintsAtLastWait[static_cast<std::size_t>(index)]) unpainted.push_back(index);
      // Updated even for waits not judged, so the next comparison for this box starts from the
      // latest count.
      paintsAtLastWait[static_cast<std::size_t>(index)] = paints;
    };
    // Falls in picture 2's wait of the second pass (7000 to 8000 ms); pictures 3 and 4 then run
    // unseen.
    At(7500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
    SwitchToDemo();
    Pump();
    QCOMPARE(shown, (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    QCOMPARE(unpainted, std::vector<int>{});
  }

  void aCloseRequestOnEitherWindowEndsTheProgram_data() {
    QTest::addColumn<bool>("onDemo");
    QTest::newRow("main window") << false;
    QTest::newRow("demo window during the slideshow") << true;
  }
  // Both rows go through the window system's close, not a key, and must end the program once with
  // status 0 and unload both forms.
  void aCloseRequestOnEitherWindowEndsTheProgram() {
    QFETCH(bool, onDemo);
    StartProgram();
    if (onDemo) {
      // The window system's close arrives during the second picture's wait.
      At(1500, [this] { frmDemo().ClientWidget()->close(); });
      SwitchToDemo();
      Pump();
      QCOMPARE(shown, (std::vector<int>{0, 1}));
    } else {
      frmMain().ClientWidget()->close();
    }
    QCOMPARE(fake.ends, std::vector<int>{0});
    QCOMPARE(frmMain().GetState(), toolkit::Form::State::NotLoaded);
    QCOMPARE(frmDemo().GetState(), toolkit::Form::State::NotLoaded);
  }

  // Five show-and-return rounds, each ended half a second in; the form addresses and load counts
  // must stay the same throughout.
  void switchesNeverMakeASecondInstanceOrReload() {
    StartProgram();
    FrmMain* main = &frmMain();
    FrmDemo* demo = &frmDemo();
    for (int i = 0; i < 5; ++i) {
      At(fake.nowMs + 500, [this] { PostKey(frmDemo(), Qt::Key_F9, Qt::ControlModifier); });
      SwitchToDemo();
      Pump();
    }
    QCOMPARE(&frmMain(), main);
    QCOMPARE(&frmDemo(), demo);
    QCOMPARE(fake.loads[&frmMain()], 1);
    QCOMPARE(fake.loads[&frmDemo()], 1);
  }
};

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, ProgramSetup());
  FrmDemoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_demo_window.moc"
