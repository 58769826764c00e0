// The toolkit layer on its own: geometry, events, key preview, dialogs.
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "assets/assets.h"
#include "image/codecs/jpeg_decode.h"
#include "image/core/numeric.h"
#include "tests/ui/support/fake_services.h"
#include "tests/ui/support/input.h"
#include "tests/ui/support/paint_counter.h"
#include "tests/ui/toolkit/test_form.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/key_codes.h"
#include "ui/toolkit/picture_prefetch.h"
#include "ui/toolkit/runtime_error.h"
#include "ui/toolkit/system_colors.h"

namespace {
// The cast relies on the scroll bar control being backed by a QScrollBar.
QScrollBar* BarOf(TestForm& f) { return static_cast<QScrollBar*>(f.bar.Widget()); }
}  // namespace

class ToolkitTest : public QObject {
  Q_OBJECT

 private:
  FakeServices fake;
  std::unique_ptr<TestForm> form;

 private slots:
  // A fresh fake is installed before the form is built, so each test starts with zeroed counters,
  // a cleared ended state and its own form.
  void init() {
    fake = FakeServices{};
    fake.Install();
    form = std::make_unique<TestForm>();
  }
  // The form is destroyed after each test, so no window outlives it.
  void cleanup() { form.reset(); }

  void loadRunsOnceBeforeFirstShowOrHide() {
    QCOMPARE(form->GetState(), toolkit::Form::State::NotLoaded);
    // Hiding a form that was never loaded loads it first, so Form_Load runs here; later shows and
    // hides never run it again.
    form->Hide();
    QCOMPARE(form->GetState(), toolkit::Form::State::Hidden);
    QCOMPARE(form->loads, 1);
    form->Show();
    form->Hide();
    form->Show();
    QCOMPARE(form->loads, 1);
    QCOMPARE(fake.loads[form.get()], 1);
    QCOMPARE(form->GetState(), toolkit::Form::State::Visible);
  }

  void activationOncePerShowNeverOnHide() {
    form->Hide();
    QApplication::processEvents();
    QCOMPARE(form->activations, 0);
    form->Show();
    QCOMPARE(form->activations, 0);  // queued: it comes from the message loop
    QApplication::processEvents();
    QCOMPARE(form->activations, 1);
    form->Hide();
    QApplication::processEvents();
    QCOMPARE(form->activations, 1);
    form->Show();
    QApplication::processEvents();
    QCOMPARE(form->activations, 2);
    QCOMPARE(fake.activations[form.get()], 2);
  }

  void geometryReadsBackExactlyAsSet_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<float>("stored");
    // 11520 × 0.02 is 230.4, which single precision holds as 230.39999389648438. Every read gives
    // back the stored float, not the double that was set.
    QTest::newRow("single-precision rounding") << 11520 * 0.02 << 230.39999389648438f;
    QTest::newRow("half twip stays") << 2812.5 << 2812.5f;
    QTest::newRow("negative") << -3240.0 << -3240.0f;
    QTest::newRow("fraction") << 14745.6 << 14745.599609375f;
  }
  void geometryReadsBackExactlyAsSet() {
    QFETCH(double, value);
    QFETCH(float, stored);
    form->Hide();
    // The same rounding holds for each of the four geometry properties and for the form's own
    // width.
    for (const char* name : {"Left", "Top", "Width", "Height"}) {
      form->caption.SetProperty(name, value);
      QCOMPARE(form->caption.GetProperty(name), stored);
    }
    form->SetWidth(value);
    QCOMPARE(form->Width(), stored);
  }

  void unknownPropertyIsARunTimeError() {
    form->Hide();
    try {
      // Right is not a property of a control, so setting it raises run-time error 438.
      form->box.SetProperty("Right", 1);
      QFAIL("no error");
    } catch (const toolkit::RuntimeError& e) {
      QCOMPARE(e.Number(), 438);
    }
  }

  void twipsLandOnWholePixels_data() {
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("width");
    QTest::addColumn<QRect>("pixels");
    // Inside the box the client origin is the 2-pixel border.
    QTest::newRow("whole") << 150.0 << 1500.0 << QRect(12, 12, 100, 30);
    // With 15 twips to a pixel, 150 is 10 pixels plus the border's 2. 157.5 is 10.5 pixels and
    // rounds up to 11, giving 13.
    QTest::newRow("half pixel goes right") << 157.5 << 1500.0 << QRect(13, 12, 100, 30);
    QTest::newRow("just under half") << 157.4 << 1500.0 << QRect(12, 12, 100, 30);
    // -367.5 is -24.5 pixels; the half rounds up to -24, giving -22 with the border.
    QTest::newRow("negative") << -367.5 << 1500.0 << QRect(-22, 12, 100, 30);
  }
  void twipsLandOnWholePixels() {
    QFETCH(double, left);
    QFETCH(double, width);
    QFETCH(QRect, pixels);
    form->Hide();
    form->caption.SetLeft(left);
    form->caption.SetWidth(width);
    QCOMPARE(form->caption.Widget()->geometry(), pixels);
  }

  void pictureBoxSurfaceIsItsInnerArea() {
    form->Hide();
    // 3000 twips = 200 pixels, less a 2-pixel border on each side.
    QCOMPARE(form->box.Surface().Width(), 196);
    QCOMPARE(form->box.Surface().Height(), 196);
    // 3015 twips is 201 pixels, which leaves 197 inside the border.
    form->box.SetHeight(3015);
    QCOMPARE(form->box.Surface().Height(), 197);
    const toolkit::HDC dc = form->box.hDC();
    // The handle stays the same across calls, so a handle kept from earlier keeps working.
    QCOMPARE(form->box.hDC(), dc);
    toolkit::Gdi& gdi = form->Gdi();
    gdi.SetPixel(dc, 3, 4, 0x00123456);
    QCOMPARE(toolkit::ToColorref(form->box.Surface().GetPixel(3, 4)), toolkit::COLORREF{0x00123456});
    form->box.Cls();
    // Cls fills with the box's white back colour.
    QCOMPARE(gdi.GetPixel(dc, 3, 4), toolkit::COLORREF{0x00FFFFFF});
    QCOMPARE(gdi.GetPixel(dc, -1, 4), toolkit::CLR_INVALID);
    // 196 is one past the inner width, so the read fails.
    QCOMPARE(gdi.GetPixel(dc, 196, 4), toolkit::CLR_INVALID);
  }

  void clsShowsAfterTheHandlerRefreshShowsAtOnce() {
    form->Show();
    QApplication::processEvents();
    // Counting starts after the first show has been painted, so only the paints caused below are
    // counted.
    const PaintCounter paints(form->box.Widget());
    form->box.Cls();
    // Cls is recorded at once but paints nothing until messages are handled; Refresh below paints
    // exactly once before it returns.
    QCOMPARE(paints.Count(), 0);
    QCOMPARE(fake.clears[&form->box], 1);
    QApplication::processEvents();
    QVERIFY(paints.Count() > 0);
    const int again = paints.Count();
    form->box.Refresh();
    QCOMPARE(paints.Count(), again + 1);
  }

  void labelClickNeverReachesItsContainer() {
    form->Show();
    QApplication::processEvents();
    QWidget* label = form->caption.Widget();
    // The caption sits transparent on the box, and clicking it raises no Click on the box.
    Click(label, label->rect().center());
    QCOMPARE(form->boxClicks, 0);
    QWidget* box = form->box.Widget();
    // A point near the box's far corner lies outside the label, so this click reaches the box.
    Click(box, QPoint(box->width() - 10, box->height() - 10));
    QCOMPARE(form->boxClicks, 1);
    // Pressed on the box, released outside: no click.
    SendMouse(box, QEvent::MouseButtonPress, QPoint(10, 100), Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonRelease, QPoint(-40, 100), Qt::NoButton);
    QCOMPARE(form->boxClicks, 1);
  }

  void scrollBarRaisesScrollWhileDraggingAndChangeOnRelease() {
    form->Show();
    QApplication::processEvents();
    QScrollBar* bar = BarOf(*form);
    // A 40-pixel drag raises Scroll at many positions while the button is held, and raises Change
    // once, at release.
    DragThumb(bar, 40);
    const int positions = form->scrolls;
    QVERIFY(positions > 5);
    QCOMPARE(form->changes, 1);
    // The last Scroll already saw the final value.
    QCOMPARE(form->valuesAtScroll.back(), form->bar.Value());
    // Every Scroll saw a new position.
    for (std::size_t i = 1; i < form->valuesAtScroll.size(); ++i) {
      QVERIFY(form->valuesAtScroll[i] != form->valuesAtScroll[i - 1]);
    }
  }

  void scrollBarChangeForEachStep_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("expected");
    QTest::newRow("right arrow") << int(QStyle::SC_ScrollBarAddLine) << 1;
    QTest::newRow("left arrow") << int(QStyle::SC_ScrollBarSubLine) << -1;
    QTest::newRow("track right of thumb") << int(QStyle::SC_ScrollBarAddPage) << 10;
    QTest::newRow("track left of thumb") << int(QStyle::SC_ScrollBarSubPage) << -10;
  }
  void scrollBarChangeForEachStep() {
    QFETCH(int, part);
    QFETCH(int, expected);
    form->Show();
    QApplication::processEvents();
    QScrollBar* bar = BarOf(*form);
    // The rectangle is worked out for the bar at 0, so each click starts from 0 and moves the bar
    // by one small or large change.
    const QRect r = ScrollPart(bar, static_cast<QStyle::SubControl>(part));
    Click(bar, r.center());
    QCOMPARE(int(form->bar.Value()), expected);
    QCOMPARE(form->changes, 1);
    // Clicks on the arrows and the track raise Change only, never Scroll.
    QCOMPARE(form->scrolls, 0);
  }

  void scrollBarKeysAndAssignments() {
    form->Show();
    QApplication::processEvents();
    QScrollBar* bar = BarOf(*form);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    // The right-arrow key moves the bar by the small change, 1.
    QCOMPARE(int(form->bar.Value()), 1);
    QCOMPARE(form->changes, 1);
    form->bar.SetValue(1);  // the value it has: nothing
    QCOMPARE(form->changes, 1);
    form->bar.SetValue(37);
    QCOMPARE(form->changes, 2);
    form->button.Click();  // assigns 0
    QCOMPARE(form->changes, 3);
    // The value is already 0, so no Change is raised.
    form->button.Click();
    QCOMPARE(form->changes, 3);
    try {
      // 101 is past the maximum of 100, so the assignment raises error 380.
      form->bar.SetValue(101);
      QFAIL("no error");
    } catch (const toolkit::RuntimeError& e) {
      QCOMPARE(e.Number(), 380);
    }
  }

  void checkBoxClickOnEachToggle() {
    form->Show();
    QApplication::processEvents();
    auto* check = static_cast<QCheckBox*>(form->check.Widget());
    QCOMPARE(form->check.Value(), std::int16_t{0});
    // Each click toggles the value between 0 and 1 and raises Click once.
    Click(check, QPoint(5, check->height() / 2));
    QCOMPARE(form->check.Value(), std::int16_t{1});
    QCOMPARE(form->checkClicks, 1);
    Click(check, QPoint(5, check->height() / 2));
    QCOMPARE(form->check.Value(), std::int16_t{0});
    QCOMPARE(form->checkClicks, 2);
  }

  void keyPreviewSeesEveryKeyFirstThenTheFocusedControl() {
    form->Show();
    QApplication::processEvents();
    auto* edit = static_cast<QLineEdit*>(form->text.Widget());
    edit->setFocus();
    edit->clear();
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_F9, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // The modifier keys themselves arrive too (16 Shift, 17 Ctrl, 18 Alt).
    std::vector<std::pair<std::int16_t, std::int16_t>> keys;
    for (const auto& key : form->keys) {
      if (key.first < 16 || key.first > 18) keys.push_back(key);
    }
    // Key codes follow the classic virtual keys (A 65, F9 120, Enter 13, F12 123). The shift mask
    // adds 1 for Shift, 2 for Ctrl and 4 for Alt, so Ctrl alone is 2 and all three together are 7.
    const std::vector<std::pair<std::int16_t, std::int16_t>> expected{{65, 0}, {120, 2}, {13, 2}, {123, 7}};
    QCOMPARE(keys, expected);
    QCOMPARE(edit->text(), QString("a"));  // the key went on to the box
    form->consumeKeys = true;
    QTest::keyClick(edit, Qt::Key_B);
    // With its code zeroed in the preview, B never reaches the text box.
    QCOMPARE(edit->text(), QString("a"));
  }

  void keyCodes_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("code");
    QTest::newRow("F1") << int(Qt::Key_F1) << 112;
    QTest::newRow("F4") << int(Qt::Key_F4) << 115;
    QTest::newRow("F9") << int(Qt::Key_F9) << 120;
    QTest::newRow("F12") << int(Qt::Key_F12) << 123;
    QTest::newRow("Return") << int(Qt::Key_Return) << 13;
    // Return and keypad Enter both give 13.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 13;
    QTest::newRow("A") << int(Qt::Key_A) << 65;
    QTest::newRow("Left") << int(Qt::Key_Left) << 37;
  }
  void keyCodes() {
    QFETCH(int, qtKey);
    QFETCH(int, code);
    QCOMPARE(int(toolkit::VirtualKeyCode(qtKey)), code);
  }

  void messageBoxBearsTheApplicationTitle() {
    toolkit::App().MsgBox("PrintMe");
    toolkit::App().MsgBox("Other", 0, "Own title");
    QCOMPARE(fake.boxes.size(), std::size_t{2});
    // Without a title of its own, the box takes the title set up in main, and the buttons value
    // defaults to 0.
    QCOMPARE(fake.boxes[0].title, std::string("Toolkit test"));
    QCOMPARE(fake.boxes[0].text, std::string("PrintMe"));
    QCOMPARE(fake.boxes[0].buttons, 0);
    QCOMPARE(fake.boxes[1].title, std::string("Own title"));
  }

  void sleepAndPumpAreSimulated() {
    toolkit::App().Sleep(1000);
    toolkit::App().DoEvents();
    // Sleep only moves the simulated clock and DoEvents pumps once, so neither waits.
    QCOMPARE(fake.nowMs, std::int64_t{1000});
    QCOMPARE(fake.pumps, std::int64_t{1});
  }

  void endStopsEverythingAfterIt() {
    bool after = false;
    try {
      // End records its status and throws ProcessEnded, so the line after it never runs.
      toolkit::App().End(0);
      after = true;
    } catch (const toolkit::ProcessEnded&) {
    }
    QVERIFY(!after);
    QCOMPARE(fake.ends, std::vector<int>{0});
    QVERIFY(toolkit::App().Ended());
    // The application stays ended, and every later pump throws again until the test resets it.
    QVERIFY_THROWS_EXCEPTION(toolkit::ProcessEnded, toolkit::App().DoEvents());
    toolkit::App().ResetEndedForTesting();
  }

  void systemColoursAreTheClassicOnes() {
    QCOMPARE(toolkit::SystemColor(5), toolkit::COLORREF{0x00FFFFFF});
    QCOMPARE(toolkit::SystemColor(8), toolkit::COLORREF{0x00000000});
    QCOMPARE(toolkit::SystemColor(17), toolkit::COLORREF{0x00808080});
    // Index 15 gives the same colour as index 0, and 25 is out of range.
    QCOMPARE(toolkit::SystemColor(15), toolkit::SystemColor(0));
    QVERIFY_THROWS_EXCEPTION(toolkit::RuntimeError, toolkit::SystemColor(25));
  }

  void designFontsResolveToEmbeddedFaces() {
    form->Hide();
    // Weight 700 in the design gives a bold face.
    const QFontInfo bold(form->caption.Widget()->font());
    QCOMPARE(bold.family(), QString("Tahoma"));
    QVERIFY(bold.bold());
    QFont display("Haettenschweiler");
    // main registered the name Haettenschweiler for an embedded face whose family is Bebas Neue,
    // and the design name resolves to that face.
    QCOMPARE(QFontInfo(display).family(), QString("Bebas Neue"));
    // Only the embedded faces are known (besides the toolkit's three generic
    // names), so no text can fall back to a face the design never named.
    QStringList families = QFontDatabase::families();
    families.removeIf([](const QString& f) { return f == "Sans Serif" || f == "Serif" || f == "Monospace"; });
    families.sort();
    QCOMPARE(families, (QStringList{"Bebas Neue", "Tahoma"}));
  }

  void picturesDecodedAheadAreHandedOutOnce() {
    // These bytes do not decode, so Take must throw CodecError for them.
    static const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
    const assets::Bytes photo = assets::SourcePhoto();
    const assets::Bytes progressive = assets::DemoPicture(4);
    const std::vector<std::uint8_t> photoElsewhere(photo.begin(), photo.end());
    // Copies keep the second core busy, so that the pictures taken last in
    // its order are decoded by the taker while it waits.
    std::vector<std::vector<std::uint8_t>> copies(8, std::vector<std::uint8_t>(photo.begin(), photo.end()));
    // Pictures are prefetched in this order: photo, junk, progressive, then the eight copies.
    std::vector<assets::Bytes> order{photo, junk, progressive};
    for (const auto& copy : copies) order.emplace_back(copy);
    // Entries are matched by the address of their bytes, not by their content, and each is handed
    // out once.
    toolkit::PicturePrefetch prefetch(order);

    const image::Surface expected = image::DecodeJpeg(photo);
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
      const std::optional<image::Surface> taken = prefetch.Take(*copy);
      QVERIFY(taken.has_value());
      QVERIFY(*taken == expected);
    }
    const std::optional<image::Surface> second = prefetch.Take(progressive);
    QVERIFY(second.has_value());
    QVERIFY(*second == image::DecodeJpeg(progressive));
    // The same bytes at another address were not asked for.
    QVERIFY(!prefetch.Take(photoElsewhere).has_value());
    const std::optional<image::Surface> first = prefetch.Take(photo);
    QVERIFY(first.has_value());
    QVERIFY(*first == expected);
    // A second Take of the same bytes finds nothing.
    QVERIFY(!prefetch.Take(photo).has_value());
    // A picture that does not decode fails where it is taken.
    QVERIFY_THROWS_EXCEPTION(image::CodecError, prefetch.Take(junk));
  }

  void screenSizeInTwips() {
    fake.screenWidth = 1280;
    fake.screenHeight = 1024;
    // 1280 × 1024 pixels at 15 twips to a pixel is 19200 × 15360 twips.
    QCOMPARE(toolkit::App().ScreenWidth(), 19200.0f);
    QCOMPARE(toolkit::App().ScreenHeight(), 15360.0f);
  }
};

// The Application is built before the test object and outlives qExec, which calls init and cleanup
// around each private slot.
int main(int argc, char** argv) {
  // Set up as a program would: a title of its own, and fonts registered
  // under the names its designs use.
  toolkit::ApplicationSetup setup;
  setup.title = "Toolkit test";
  setup.fonts = {{assets::FontTahoma(), "Tahoma"}, {assets::FontHaettenschweiler(), "Haettenschweiler"}};
  setup.defaultFont = {"Tahoma", 8.25, 400};
  toolkit::Application app(argc, argv, std::move(setup));
  ToolkitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_toolkit.moc"
