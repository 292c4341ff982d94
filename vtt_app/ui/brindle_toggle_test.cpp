/*
 * Puts toggles, rows and the switch track into windows, sends them mouse and key events, and reads
 * back geometry, accessibility state and grabbed pixels. Most tests build a TogglePage, add their
 * widgets to its column and then call show, after which sizes and pixels can be read. Tests that
 * only measure rows use heightForWidth on a row that is not shown. With reduced motion on, a new
 * value lands at once; the track test leaves motion on and steps an AnimationClock instead.
 * Translucent colours are compared, with a small tolerance, to the same colour laid over a
 * background pixel read from the page.
 */
#include "vtt_app/ui/brindle_toggle.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "testing/animation_clock.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using testing_support::laidOver;
using testing_support::nearColour;

// Renders the widget afresh and reads one pixel. The point is in the widget's coordinates and is
// rounded to whole pixels, so (20, 4.5) reads (20, 5); coordinates and pixels agree at a device
// pixel ratio of 1.
QColor pixelOf(QWidget* widget, QPointF at) { return widget->grab().toImage().pixelColor(at.toPoint()); }

// A page of toggles in a column, pushed onto a kit window.
struct TogglePage {
  explicit TogglePage(ReduceMotion motion = ReduceMotion::off) : kit({520, 520}, motion) { column->setSpacing(4); }
  template <class Widget>
  Widget* add(Widget* widget, Qt::Alignment alignment = Qt::AlignLeft) {
    // The default left alignment keeps a widget at its hinted width, which the 40 × 32 size check
    // relies on; callers pass {} for rows, which then fill the column's width.
    column->addWidget(widget, 0, alignment);
    return widget;
  }
  void show() {
    // The stretch takes the spare height, so the widgets stay at the top at their own heights. It
    // has to come after the last add.
    column->addStretch();
    // The route takes ownership of the page here, so show may be called only once for each
    // TogglePage.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Runs the event loop briefly so that the pushed page is laid out and painted before a test
    // reads it.
    QTest::qWait(10);
  }

  KitTestWindow kit;
  // Declared before column, whose initialiser uses it as the parent. Nobody owns it until show
  // hands it to the route.
  QWidget* page = new QWidget;
  QVBoxLayout* column = new QVBoxLayout(page);
};

TEST(BrindleSwitch, AsksForTheOppositeValueByClickAndKeysAndShowsOnlyWhatTheOwnerPassesBack) {
  TogglePage page(ReduceMotion::on);
  std::vector<bool> asked;
  auto* toggle =
      page.add(new BrindleToggle(BrindleToggleLook::switchTrack, false, [&](bool on) { asked.push_back(on); }));
  page.show();
  EXPECT_EQ(toggle->size(), QSize(40, 32));

  // Each of the three presses asks for true, because the value stays false until the owner calls
  // setValue; a control that flipped itself would ask true, false, true.
  QTest::mouseClick(toggle, Qt::LeftButton);
  toggle->setFocus(Qt::TabFocusReason);
  QTest::keyClick(toggle, Qt::Key_Space);
  QTest::keyClick(toggle, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(asked, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(toggle->value());  // the owner has not passed a new value

  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(toggle);
  EXPECT_FALSE(node->state().disabled);
  EXPECT_FALSE(node->state().checked);
  toggle->setValue(true);
  // The interface fetched before the change is read again, so it has to report the live value and
  // not a copy.
  EXPECT_TRUE(node->state().checked);
  // Under reduced motion the thumb is at the end at once.
  EXPECT_EQ(toggle->track().position(), 1.0);
  // With true passed back, the same click now asks for the opposite, false.
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(asked.back(), false);
}

TEST(BrindleSwitchTrack, MovesTheThumbOver140MsAndColoursTrackAndThumbByValue) {
  TogglePage page;
  auto* toggle = page.add(new BrindleToggle(BrindleToggleLook::switchTrack, false, [](bool) {}));
  page.show();
  // The area is 40 × 32, so the centred 34 × 20 track starts at x = (40 - 34) / 2 = 3 and y = (32
  // - 20) / 2 = 6. The thumb sits 4 px further in, at (7, 10).
  const QRectF area(toggle->rect());
  const BrindleSwitchTrack& track = toggle->track();
  EXPECT_EQ(track.trackRect(area), QRectF(3, 6, 34, 20));
  EXPECT_EQ(track.thumbRect(area).topLeft(), QPointF(7, 10));  // 1 px border and 3 px padding
  EXPECT_EQ(track.fillColor(), argb(0xFF3B332E));
  EXPECT_EQ(track.thumbColor(), argb(0xFFB3A893));

  testing_support::AnimationClock clock;
  toggle->setValue(true);
  // 40 of the 140 ms leave the thumb strictly between its ends; the next 200 ms carry the clock
  // past the end, where the position must rest at exactly 1.
  clock.advance(40);
  EXPECT_GT(track.position(), 0.0);
  EXPECT_LT(track.position(), 1.0);
  clock.advance(200);
  EXPECT_EQ(track.position(), 1.0);
  // On, the thumb is 4 px from the track's right edge: 3 + 34 - 4 - 12 = 21.
  EXPECT_EQ(track.thumbRect(area).topLeft(), QPointF(21, 10));
  EXPECT_EQ(track.fillColor(), argb(0xFF6A5E53));
  EXPECT_EQ(track.thumbColor(), argb(0xFFE6DCC8));
}

TEST(BrindleSwitch, AFocusedSwitchShowsTheGoldRingWithoutAWashAndAFocusedCheckboxTheGoldWash) {
  TogglePage page(ReduceMotion::on);
  auto* toggle = page.add(new BrindleToggle(BrindleToggleLook::switchTrack, false, [](bool) {}));
  auto* box = page.add(new BrindleToggle(BrindleToggleLook::checkbox, false, [](bool) {}));
  page.show();
  // With the track at y 6 to 26, a 3 px ring starts at y = 3, so (1, 1) shows the bare page
  // whether or not the switch is focused.
  const QColor background = pixelOf(toggle, {1, 1});

  toggle->setFocus(Qt::TabFocusReason);
  // Outside the track, inside the 3 px spread: the ring; inside the track: the plain off fill.
  EXPECT_TRUE(nearColour(pixelOf(toggle, {20, 4.5}), laidOver(background, argb(0x59C9AA71)), 4));
  // The off thumb covers x 7 to 19, so x = 30 reads the track's fill beside it; a wash would tint
  // this pixel.
  EXPECT_TRUE(nearColour(pixelOf(toggle, {30, 16}), argb(0xFF3B332E), 4));
  // Hovered and unfocused: the hover wash over the track instead.
  toggle->clearFocus();
  QTest::mouseMove(toggle, {30, 16});
  EXPECT_TRUE(nearColour(pixelOf(toggle, {30, 16}), laidOver(argb(0xFF3B332E), argb(0x0DFFFFFF)), 2));

  box->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(box->pressState().focused);
  // The 18 px box is centred in 32 px and starts at x = 7, so x = 2 lies outside the box but
  // inside the press target, where the wash shows.
  EXPECT_TRUE(nearColour(pixelOf(box, {2, 16}), laidOver(background, argb(0x2EC9AA71)), 4));
  testing_support::saveSnapshot(page.kit.window(), "switch-focused");
}

TEST(BrindleCheckbox, WithoutOnChangedItAndTheToggleRowsIgnoreClicksAndKeysAreDimmedAndSayDisabled) {
  TogglePage page(ReduceMotion::on);
  int asked = 0;
  const auto count = [&](bool) { ++asked; };
  auto* enabledBox = page.add(new BrindleToggle(BrindleToggleLook::checkbox, true, count));
  auto* box = page.add(new BrindleToggle(BrindleToggleLook::checkbox, true));
  // A bare switch without a callback stays enabled, but a row of the switch look is expected to be
  // disabled like the checkbox.
  auto* switchRow = page.add(new BrindleToggleRow(BrindleToggleLook::switchTrack, "Snap to grid", true), {});
  auto* checkboxRow = page.add(new BrindleToggleRow(BrindleToggleLook::checkbox, "Show names", true), {});
  page.show();

  const QColor background = pixelOf(box, {1, 1});
  // The box runs from 7 to 25 and its border is 1.5 px wide, so (9, 9) is just inside its corner,
  // on the fill and away from the middle of the check.
  EXPECT_TRUE(nearColour(pixelOf(enabledBox, {9, 9}), argb(0xFF6A5E53), 6));
  // The checked box's fill at 38 % over the page.
  EXPECT_TRUE(nearColour(pixelOf(box, {9, 9}), laidOver(background, argb(0x616A5E53)), 6));
  for (BrindlePress* control : std::initializer_list<BrindlePress*>{box, switchRow, checkboxRow}) {
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(control, Qt::LeftButton);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // The key goes straight to the control, since with no focus policy it could not receive it by
    // focus.
    QApplication::sendEvent(control, &space);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
    EXPECT_TRUE(node->state().disabled);
    // Being disabled must not hide the value: the control still reports itself as checked.
    EXPECT_TRUE(node->state().checked);
  }
  EXPECT_EQ(asked, 0);

  // Giving a callback to a row that is already shown has to enable it, with no need to build a new
  // one.
  switchRow->setOnChanged(count);
  checkboxRow->setOnChanged(count);
  QTest::mouseClick(switchRow, Qt::LeftButton);
  // x = 10 falls in the row's 16 px side padding, beside the box, so this shows that the whole row
  // takes the press.
  QTest::mouseClick(checkboxRow, Qt::LeftButton, {}, {10, checkboxRow->height() / 2});
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(switchRow)->text(QAccessible::Name), "Snap to grid");
}

TEST(BrindleRow, PadsAndSizesByDensityAndSubtitle) {
  struct Case {
    bool dense;
    bool subtitle;
    int minHeight;
    int vertical;
  };
  // Density alone sets the least height (44 or 36) and the subtitle alone sets the vertical
  // padding (2 or 6), so the four cases cover each pairing.
  for (const Case& c :
       std::vector<Case>{{false, false, 44, 2}, {true, false, 36, 2}, {false, true, 44, 6}, {true, true, 36, 6}}) {
    BrindleToggleRow row(BrindleToggleLook::switchTrack, "Title", false, [](bool) {});
    row.setDense(c.dense);
    if (c.subtitle) row.setSubtitle("A longer line beneath the title");
    EXPECT_EQ(row.padding(), QMargins(16, c.vertical, 16, c.vertical));
    const int height = row.heightForWidth(360);
    EXPECT_GE(height, c.minHeight);
    // A single title line fits within the least height, so the row is exactly that tall; a
    // subtitle may push it beyond.
    if (!c.subtitle) {
      EXPECT_EQ(height, c.minHeight);
    }
  }
  BrindleListRow custom("Title");
  // A padding set by the caller replaces the one derived from density and subtitle.
  custom.setPadding(QMargins(4, 0, 4, 0));
  EXPECT_EQ(custom.padding(), QMargins(4, 0, 4, 0));
  // A long subtitle wraps in a narrow row and makes it taller.
  BrindleToggleRow wrapped(BrindleToggleLook::checkbox, "Title", false);
  wrapped.setSubtitle("Players see the names of every token they can see on the table, their own included");
  EXPECT_GT(wrapped.heightForWidth(200), wrapped.heightForWidth(1200));
}

TEST(BrindleRow, ANewTextIsMeasuredAgainAtAWidthAlreadyAsked) {
  // The row keeps its wrapped heights per width: a new title or subtitle must not be given the old ones.
  BrindleToggleRow row(BrindleToggleLook::checkbox, "Title", false);
  // This first call stores a height for width 200; the later calls ask for the same width, so a
  // stale entry would show up as an unchanged height.
  const int oneLine = row.heightForWidth(200);
  row.setSubtitle("Players see the names of every token they can see on the table, their own included");
  const int wrapped = row.heightForWidth(200);
  EXPECT_GT(wrapped, oneLine);
  row.setTitle("A title long enough to wrap onto a second line in a narrow row");
  EXPECT_GT(row.heightForWidth(200), wrapped);
  row.setSubtitle({});
  row.setTitle("Title");
  // Back at the first texts, the height has to shrink again, which also catches a cache that is
  // only refreshed when text grows.
  EXPECT_EQ(row.heightForWidth(200), oneLine);
}

// Records the areas a widget is asked to paint.
class PaintedAreas : public QObject {
 public:
  // The recorder must outlive the painting it watches; Qt drops the filter by itself when either
  // object is destroyed.
  explicit PaintedAreas(QWidget* widget) { widget->installEventFilter(this); }
  QRegion areas;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) areas += static_cast<QPaintEvent*>(event)->region();
    // Returning false lets the widget handle the event too, so recording does not stop it from
    // painting.
    return false;
  }
};

TEST(BrindleToggleRow, ATickRepaintsOnlyItsBoxAndLooksAsARowPaintedWhole) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* row = new BrindleToggleRow(BrindleToggleLook::checkbox, "Scene 12", false, [](bool) {});
  column->addWidget(row);
  page.resize(420, 120);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // Lets the first full paint finish before the recorder is installed; otherwise the whole row
  // would be counted as part of the tick.
  QApplication::processEvents();
  PaintedAreas painted(row);
  row->setValue(true);
  QApplication::processEvents();
  ASSERT_FALSE(painted.areas.isEmpty());
  // The bounding rectangle spans all recorded regions, so a stray repaint at the row's far end
  // would fail this as well.
  EXPECT_LT(painted.areas.boundingRect().width(), row->width() / 4);
  // The same value again paints nothing.
  painted.areas = {};
  row->setValue(true);
  QApplication::processEvents();
  EXPECT_TRUE(painted.areas.isEmpty());
  // What the window shows of the row, repainted in part, is the row painted whole.
  const QImage shown = page.screen()->grabWindow(page.winId(), row->x(), row->y(), row->width(), row->height()).toImage();
  // The screen grab holds the pixels built up by partial repaints, while this renders the row anew
  // in full; a difference means the tick left something out or painted it differently.
  const QImage whole = page.grab(row->geometry()).toImage();
  ASSERT_EQ(shown.size(), whole.size());
  // Both go to one format without alpha, since QImage compares formats as well as pixels.
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
  // Two null images would be equal, so this makes sure there was something to compare.
  EXPECT_NE(whole, QImage());
}

TEST(BrindleRow, ALayoutGivesAWrappingRowTheHeightOfItsLines) {
  // Beside a button in a row of a column (as in a dialog), and alone in a column: the row's text wraps
  // in the width left to it, and the layouts give it the height those lines need, not one line's.
  for (const bool beside : {true, false}) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* row = new BrindleToggleRow(BrindleToggleLook::checkbox, "Include app details and recent log", true, {});
    row->setSubtitle("Version, system, where you were, the recent log.");
    if (beside) {
      auto* line = new QHBoxLayout;
      // The stretch gives the row the width the button leaves, so its text has to wrap there.
      line->addWidget(row, 1);
      line->addWidget(new BrindleButton("See what's sent", BrindleButtonKind::text), 0, Qt::AlignVCenter);
      column->addLayout(line);
    } else {
      column->addWidget(row);
    }
    column->addStretch(1);
    page.resize(beside ? 420 : 260, 400);
    page.show();
    QApplication::processEvents();
    // Without this the height check could pass on a row wide enough for one line and prove
    // nothing.
    ASSERT_LT(row->width(), row->sizeHint().width()) << "the row wraps";
    EXPECT_GE(row->height(), row->heightForWidth(row->width())) << (beside ? "beside a button" : "alone");
  }
}

TEST(BrindleListRow, WithoutOnTapIsAPlainRowAndWithItAPressableOne) {
  TogglePage page;
  auto* plain = page.add(new BrindleListRow("Goblin"), {});
  plain->setSubtitle("Small humanoid");
  plain->setLeadingIcon(icons::person);
  int taps = 0;
  auto* pressable = page.add(new BrindleListRow("Ogre"), {});
  pressable->setTrailingIcon(icons::chevronRight);
  pressable->setOnTap([&] { ++taps; });
  auto* withButton = page.add(new BrindleListRow("Owlbear"), {});
  auto* button = new BrindleButton("Add");
  withButton->setTrailingWidget(button);
  page.show();

  // x = 4 is inside the 16 px padding, clear of icon and text, so only a wash could change this
  // pixel.
  const QColor idle = pixelOf(plain, {4, plain->height() / 2.0});
  QTest::mouseMove(plain, plain->rect().center());
  EXPECT_EQ(pixelOf(plain, {4, plain->height() / 2.0}), idle);
  EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::StaticText);
  // A row without a tap is static text and not disabled, unlike a toggle row without its callback.
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(plain)->state().disabled);

  QTest::mouseMove(pressable, pressable->rect().center());
  EXPECT_TRUE(nearColour(pixelOf(pressable, {4, pressable->height() / 2.0}), laidOver(idle, argb(0x0DFFFFFF)), 2));
  QTest::mouseClick(pressable, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(pressable)->role(), QAccessible::Button);
  // The trailing control sits at the end, vertically centred.
  EXPECT_EQ(button->geometry().right(), withButton->width() - 16 - 1);
  // Integer centres can differ by a pixel between odd and even heights, hence the tolerance of 1.
  EXPECT_NEAR(button->geometry().center().y(), withButton->height() / 2, 1);
  testing_support::saveSnapshot(page.kit.window(), "list-rows");
}

TEST(BrindleToggleRows, SnapshotOfEveryKind) {
  TogglePage page(ReduceMotion::on);
  page.add(new BrindleToggle(BrindleToggleLook::switchTrack, true, [](bool) {}));
  page.add(new BrindleToggle(BrindleToggleLook::switchTrack, false, [](bool) {}));
  page.add(new BrindleToggle(BrindleToggleLook::checkbox, true, [](bool) {}));
  page.add(new BrindleToggle(BrindleToggleLook::checkbox, false, [](bool) {}));
  page.add(new BrindleToggle(BrindleToggleLook::checkbox, true));
  auto* row = page.add(new BrindleToggleRow(BrindleToggleLook::switchTrack, "Reduce motion", true, [](bool) {}), {});
  row->setSubtitle("Show and hide panels at once");
  page.add(new BrindleToggleRow(BrindleToggleLook::switchTrack, "Disabled switch row", false), {});
  auto* checkRow =
      page.add(new BrindleToggleRow(BrindleToggleLook::checkbox, "Show token names", true, [](bool) {}), {});
  checkRow->setLeadingIcon(icons::eye);
  // add returns the widget's own type, so the row can be made dense in the same expression.
  page.add(new BrindleToggleRow(BrindleToggleLook::checkbox, "Dense row", false, [](bool) {}), {})->setDense(true);
  page.show();
  // The layout must give the subtitled row exactly the height it asks for at its final width.
  EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
  testing_support::saveSnapshot(page.kit.window(), "switches-checkboxes-rows");
}

}  // namespace
}  // namespace app
