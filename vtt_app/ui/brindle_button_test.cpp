/*
 * Checks the press behaviour, the text button and the icon button through live widgets: keys and
 * pointer events go in, and callback counts, press state, accessibility data and grabbed pixels
 * come out. Tests that need focus or pixels add their buttons to a `ButtonPage`, call `show()`
 * once and then act; the wash table and the padding cases work without a window. Many expected
 * colours are written out as ARGB numbers instead of being read from the palette, so a changed
 * palette value makes these tests fail.
 */
#include "vtt_app/ui/brindle_button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTest>

#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using testing_support::laidOver;
using testing_support::nearColour;

// Sends a press without a release, so the taps counted from it come from the press alone. The
// event goes straight to the target, so it reaches a button that does not have the focus.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
  QApplication::sendEvent(target, &press);
}

// A page of buttons pushed onto a kit window.
struct ButtonPage {
  // The page has no owner until `show()` hands it to a route, so `show()` must run exactly once
  // per fixture.
  KitTestWindow kit{{640, 240}};
  QWidget* page = new QWidget;
  QHBoxLayout* row = new QHBoxLayout(page);

  // Returns the concrete type, so a test can keep the pointer or chain a setter onto the call.
  template <class Button>
  Button* add(Button* button) {
    row->addWidget(button);
    return button;
  }
  void show() {
    // The stretch takes up the spare width, which leaves the buttons at their hinted size on the
    // left. It has to follow the last button, so add them all before this call.
    row->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Runs the event loop briefly so that pending show and layout events are handled before a test
    // looks at focus, geometry or pixels.
    QTest::qWait(10);
  }
};

TEST(BrindlePressState, WashesFocusOverPressOverHoverAndNoneWhileDisabled) {
  struct Case {
    BrindlePressState state;
    QColor wash;
  };
  const QColor none = Qt::transparent;
  // One wash wins and they do not add up: hovered and pressed gives the press wash with alpha
  // 0x14, not a sum with the hover's 0x0D. The first row sets every other flag to show that
  // disabled overrides them.
  const std::vector<Case> cases = {
      {{.enabled = false, .hovered = true, .focused = true, .pressed = true}, none},
      {{.enabled = true}, none},
      {{.enabled = true, .hovered = true}, argb(0x0DFFFFFF)},
      {{.enabled = true, .hovered = true, .pressed = true}, argb(0x14FFFFFF)},
      {{.enabled = true, .hovered = true, .focused = true, .pressed = true}, argb(0x2EC9AA71)},
      {{.enabled = true, .focused = true}, argb(0x2EC9AA71)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state.wash(), c.wash);
}

TEST(BrindlePress, ActivatesOnEnterNumpadEnterAndSpaceWithRepeatsButNotWithModifiers) {
  ButtonPage page;
  int taps = 0;
  auto* button = page.add(new BrindleButton("Roll", BrindleButtonKind::primary));
  button->setOnPressed([&] { ++taps; });
  page.show();
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->pressState().focused);

  sendKey(button, Qt::Key_Return);
  // The numpad key arrives with the keypad modifier, which must not count as a modifier that
  // blocks activation.
  sendKey(button, Qt::Key_Enter, Qt::KeypadModifier);
  sendKey(button, Qt::Key_Space);
  EXPECT_EQ(taps, 3);
  sendKey(button, Qt::Key_Return, Qt::NoModifier, true);  // held: each repeat activates again
  sendKey(button, Qt::Key_Return, Qt::NoModifier, true);
  EXPECT_EQ(taps, 5);
  // Shift or Control blocks keys that would activate on their own, and a letter does nothing, so
  // the count stays at 5.
  sendKey(button, Qt::Key_Return, Qt::ShiftModifier);
  sendKey(button, Qt::Key_Space, Qt::ControlModifier);
  sendKey(button, Qt::Key_A);
  EXPECT_EQ(taps, 5);
}

TEST(BrindlePress, APointerTapPressesWithoutTakingTheFocusAndAReleaseOutsideCancels) {
  ButtonPage page;
  int taps = 0;
  auto* button = page.add(new BrindleButton("Roll"));
  button->setOnPressed([&] { ++taps; });
  page.show();

  QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_TRUE(button->pressState().pressed);
  EXPECT_EQ(button->pressState().wash(), argb(0x14FFFFFF));
  QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_FALSE(button->pressState().pressed);
  EXPECT_EQ(taps, 1);
  // A click must leave the keyboard focus where it was; compare the tests that set focus
  // explicitly.
  EXPECT_FALSE(button->hasFocus());
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

  QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
  // The release is still delivered to the button but lies outside its rectangle, so the press ends
  // and the count stays at 1.
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(button->pressState().pressed);
}

TEST(BrindlePress, ADisabledPressTakesNoFocusShowsNoWashAndIgnoresPointerAndKeys) {
  ButtonPage page;
  int taps = 0;
  auto* first = page.add(new BrindleButton("First"));
  // The empty callback is there only to enable the button, as one without a callback is disabled.
  // That is why the middle button needs no further setup.
  first->setOnPressed([&] {});
  auto* disabled = page.add(new BrindleButton("Disabled"));
  auto* last = page.add(new BrindleButton("Last"));
  last->setOnPressed([&] {});
  page.show();

  EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
  first->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first, Qt::Key_Tab);
  EXPECT_TRUE(last->hasFocus());  // Tab passes the disabled button by
  // Input is sent directly to the disabled button, so the press itself has to refuse it.
  QTest::mousePress(disabled, Qt::LeftButton, {}, disabled->rect().center());
  EXPECT_FALSE(disabled->pressState().pressed);
  QTest::mouseRelease(disabled, Qt::LeftButton, {}, disabled->rect().center());
  sendKey(disabled, Qt::Key_Return);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(disabled->pressState().wash(), QColor(Qt::transparent));
  EXPECT_NE(disabled->cursor().shape(), Qt::PointingHandCursor);

  // Taking the callback away while the pointer holds the button lets go at once.
  QTest::mousePress(last, Qt::LeftButton, {}, last->rect().center());
  // Makes sure the button is really held, or the checks after the callback is removed would pass
  // without testing anything.
  ASSERT_TRUE(last->pressState().pressed);
  last->setOnPressed({});
  EXPECT_FALSE(last->pressState().pressed);
  EXPECT_FALSE(last->pressState().enabled);
  QTest::mouseRelease(last, Qt::LeftButton, {}, last->rect().center());
}

TEST(BrindlePress, IsOneAccessibleButtonWhosePressActionTaps) {
  ButtonPage page;
  int taps = 0;
  auto* button = page.add(new BrindleButton("Save"));
  button->setOnPressed([&] { ++taps; });
  page.show();
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), "Save");
  EXPECT_FALSE(node->state().disabled);
  ASSERT_NE(node->actionInterface(), nullptr);
  // The accessibility action has to run the same callback as a tap.
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 1);
  button->setOnPressed({});
  // Read through the interface fetched earlier, so the state has to follow the callback and not be
  // fixed at creation.
  EXPECT_TRUE(node->state().disabled);
}

TEST(BrindleButton, PadsEachKindAndMakesRoomForItsIcon) {
  struct Case {
    BrindleButtonKind kind;
    std::optional<char32_t> icon;
    bool after;
    QMargins padding;
    int height;
  };
  // An icon widens the text kind's side from 12 to 16 and narrows the tonal kind's from 24 to 16,
  // on the icon's side only. The heights hold as long as the label font is no taller than the
  // kind's minimum.
  const std::vector<Case> cases = {
      {BrindleButtonKind::primary, std::nullopt, false, {24, 0, 24, 0}, 32},
      {BrindleButtonKind::text, std::nullopt, false, {12, 0, 12, 0}, 32},
      {BrindleButtonKind::text, icons::add, false, {16, 0, 12, 0}, 32},
      {BrindleButtonKind::tonal, icons::chevronRight, true, {24, 0, 16, 0}, 32},
      {BrindleButtonKind::title, icons::add, false, {16, 0, 16, 0}, 46},
  };
  for (const Case& c : cases) {
    BrindleButton button("Label", c.kind);
    button.setIcon(c.icon, c.after);
    EXPECT_EQ(button.padding(), c.padding);
    EXPECT_EQ(button.sizeHint().height(), c.height);
  }
  BrindleButton title("Begin", BrindleButtonKind::title);
  EXPECT_EQ(title.textStyle().size, 16);
  EXPECT_EQ(title.textStyle().weight, 600);
  BrindleButton tall("Tall");
  // Takes the place of the kind's 32, so the hint grows to 40.
  tall.setMinimumButtonHeight(40);
  EXPECT_EQ(tall.sizeHint().height(), 40);
  // Disabled, a button keeps its size.
  BrindleButton enabled("Same");
  enabled.setOnPressed([] {});
  BrindleButton disabled("Same");
  EXPECT_EQ(enabled.sizeHint(), disabled.sizeHint());
}

TEST(BrindleButton, ShowsTheFocusRingOnGoldKindsAndTheWashOnOthersAndDimsWhileDisabled) {
  ButtonPage page;
  auto* primary = page.add(new BrindleButton("Save", BrindleButtonKind::primary));
  primary->setOnPressed([] {});
  auto* tonal = page.add(new BrindleButton("Later", BrindleButtonKind::tonal));
  tonal->setOnPressed([] {});
  // Left without a callback on purpose: this is the disabled sample for the dimmed fill and text
  // below.
  auto* danger = page.add(new BrindleButton("Delete", BrindleButtonKind::danger));
  auto* outlined = page.add(new BrindleButton("Maybe", BrindleButtonKind::outlined));
  outlined->setOnPressed([] {});
  page.add(new BrindleButton("More", BrindleButtonKind::text))->setOnPressed([] {});
  page.add(new BrindleButton("Begin", BrindleButtonKind::title))->setOnPressed([] {});
  page.show();

  const auto at = [](QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); };
  // The middle of the top row misses the rounded corners and lies within the 1.5 px focus ring.
  const QPoint edge(primary->width() / 2, 0);
  // At x = 6 the point is past the ring and left of the label, which starts no earlier than the 24
  // px padding, so it shows only the fill and any wash.
  const QPoint inside(6, primary->height() / 2);
  EXPECT_TRUE(nearColour(at(primary, edge), palette::primary, 12));
  primary->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(nearColour(at(primary, edge), argb(0xFFEED9AE), 24)) << at(primary, edge).name().toStdString();
  EXPECT_TRUE(nearColour(at(primary, inside), palette::primary, 12));  // no wash inside the ring

  tonal->setFocus(Qt::TabFocusReason);
  // The tonal kind has no ring, so its fill must show the focus wash blended over it.
  EXPECT_TRUE(nearColour(at(tonal, inside), laidOver(argb(0xFF3B332E), argb(0x2EC9AA71)), 4));

  // The disabled fill is translucent, so the expected colour is that fill laid over the page's
  // surface.
  EXPECT_TRUE(nearColour(at(danger, QPoint(6, danger->height() / 2)), laidOver(palette::surface, argb(0x993B332E)), 4));
  EXPECT_EQ(danger->contentColor(), argb(0x61B3A893));
  EXPECT_EQ(tonal->contentColor(), argb(0xFFE6DCC8));
  outlined->setColor(palette::primary);
  EXPECT_EQ(outlined->contentColor(), palette::primary);
  // The outline covers row 0 and keeps its own colour, because `setColor` changes only the
  // content.
  EXPECT_TRUE(nearColour(at(outlined, QPoint(outlined->width() / 2, 0)), argb(0xFF6A5E53), 24));
  testing_support::saveSnapshot(page.kit.window(), "buttons");
}

TEST(BrindleIconButton, ColoursItsIconByStateAndKeepsItsIconWhenSelectedWithoutASelectedOne) {
  ButtonPage page;
  auto* plain = page.add(new BrindleIconButton(icons::eye));
  plain->setOnPressed([] {});
  plain->setTooltip("Show to players");
  auto* gold = page.add(new BrindleIconButton(icons::grid));
  gold->setOnPressed([] {});
  gold->setSelected(true);
  auto* tonal = page.add(new BrindleIconButton(icons::fog));
  tonal->setOnPressed([] {});
  tonal->setSelected(true);
  tonal->setTonal(true);
  // Only this button has a separate selected icon; the gold one, also selected, must fall back to
  // its normal icon.
  tonal->setSelectedIcon(icons::eyeOff);
  auto* disabled = page.add(new BrindleIconButton(icons::trash));
  // Selected but without a callback: being disabled must win, leaving no fill and the muted icon.
  disabled->setSelected(true);
  page.show();

  EXPECT_EQ(plain->sizeHint(), QSize(40, 40));
  EXPECT_EQ(plain->iconColor(), argb(0xFFB3A893));
  EXPECT_EQ(plain->fillColor(), QColor(Qt::transparent));
  EXPECT_EQ(plain->toolTip(), "Show to players");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name), "Show to players");
  EXPECT_EQ(gold->shownIcon(), icons::grid);
  EXPECT_EQ(gold->fillColor(), argb(0xFF3D3222));
  EXPECT_EQ(gold->iconColor(), argb(0xFFC9AA71));
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(gold)->state().selected);
  EXPECT_EQ(tonal->shownIcon(), icons::eyeOff);
  EXPECT_EQ(tonal->fillColor(), argb(0xFF3B332E));
  EXPECT_EQ(tonal->iconColor(), argb(0xFFE6DCC8));
  EXPECT_EQ(disabled->fillColor(), QColor(Qt::transparent));
  EXPECT_EQ(disabled->iconColor(), argb(0x61B3A893));
  // The 24 px icon starts at (40 - 24) / 2 = 8, so x = 3 at mid height meets only the selection
  // fill, clear of icon and corners.
  EXPECT_TRUE(nearColour(gold->grab().toImage().pixelColor(3, 20), argb(0xFF3D3222), 4));
  testing_support::saveSnapshot(page.kit.window(), "icon-buttons");
}

}  // namespace
}  // namespace app
