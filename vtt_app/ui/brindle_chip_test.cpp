/*
 * Exercises the chip in two ways. Colours and size hints are read from bare chips that are never
 * shown, since they follow from the chip's settings alone. Input, focus, accessibility and
 * painting are tested on a page inside a kit window: a test adds and configures its chips, calls
 * `show` once, and only then sends clicks and keys or reads geometry. Callbacks write into local
 * counters and vectors, so a test can tell which action ran and how often.
 */
#include "vtt_app/ui/brindle_chip.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// A page of chips in a row, pushed onto a kit window.
struct ChipPage {
  KitTestWindow kit{{720, 160}};
  // Raw because `show` hands the page to the route's `std::unique_ptr`; from then on the page must
  // not be deleted here.
  QWidget* page = new QWidget;
  QHBoxLayout* row = new QHBoxLayout(page);

  // The layout makes the chip a child of the page. Top alignment keeps it at its own height
  // instead of stretching it to the page's, which the height checks rely on.
  BrindleChip* add(const QString& label) {
    auto* chip = new BrindleChip(label);
    row->addWidget(chip, 0, Qt::AlignTop);
    return chip;
  }
  // Call it once, after the last `add`: the stretch takes the spare width to the right of the
  // chips, and a second call would give the page a second owner. The short wait lets the event
  // loop lay out the page.
  void show() {
    row->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
};

// Qt's accessibility cache owns the returned interface, so callers must not delete it.
QAccessibleInterface* nodeOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

TEST(BrindleChip, ColoursBySelectionAndEnabledWhateverTheGivenColoursSay) {
  struct Case {
    std::optional<bool> selected;
    bool enabled;
    std::optional<QColor> background, foreground;
    QColor shownBackground, shownContent;
  };
  const QColor teal = argb(0xFF22303F), ice = argb(0xFFCFE0F2);
  // Given colours count only while the chip is not selected. Disabling replaces the content colour
  // but leaves the fill: the fourth row keeps the selected fill under the disabled content colour,
  // and `teal` and `ice` show in neither.
  const std::vector<Case> cases = {
      {std::nullopt, true, std::nullopt, std::nullopt, argb(0xFF3B332E), argb(0xFFE6DCC8)},
      {false, true, teal, ice, teal, ice},
      {true, true, teal, ice, argb(0xFF3D3222), argb(0xFFEED9AE)},
      {true, false, teal, ice, argb(0xFF3D3222), argb(0x61B3A893)},
      {false, false, std::nullopt, std::nullopt, argb(0xFF3B332E), argb(0x61B3A893)},
  };
  for (const Case& c : cases) {
    BrindleChip chip("Undead");
    chip.setSelected(c.selected);
    chip.setEnabledChip(c.enabled);
    chip.setBackground(c.background);
    chip.setForeground(c.foreground);
    EXPECT_EQ(chip.backgroundColor(), c.shownBackground);
    EXPECT_EQ(chip.contentColor(), c.shownContent);
  }
}

TEST(BrindleChip, ItsActionAsksForTheOppositeSelectionElsePressesAndNeverWhileDisabled) {
  ChipPage page;
  std::vector<bool> asked;
  int presses = 0;
  auto* on = page.add("On");
  on->setSelected(true);
  on->setOnSelected([&](bool value) { asked.push_back(value); });
  auto* unset = page.add("Unset");
  unset->setOnSelected([&](bool value) { asked.push_back(value); });
  unset->setOnPressed([&] { ++presses; });  // `onSelected` wins
  auto* pressed = page.add("Pressed");
  pressed->setOnPressed([&] { ++presses; });
  auto* disabled = page.add("Disabled");
  disabled->setOnPressed([&] { ++presses; });
  disabled->setEnabledChip(false);
  page.show();

  // `on` is selected and so asks for false; `unset` has no selection, which counts as not
  // selected, and asks for true.
  QTest::mouseClick(on, Qt::LeftButton);
  QTest::mouseClick(unset, Qt::LeftButton);
  pressed->setFocus(Qt::TabFocusReason);
  QTest::keyClick(pressed, Qt::Key_Space);
  QTest::keyClick(pressed, Qt::Key_Return);
  QTest::mouseClick(disabled, Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  // The two presses are Space and Return on `pressed`; the click on `unset` went to `onSelected`
  // and the disabled chip took none.
  EXPECT_EQ(presses, 2);
  // Still selected although it asked for false, because nobody passed the new selection back.
  EXPECT_TRUE(nodeOf(on)->state().selected);
  EXPECT_EQ(nodeOf(disabled)->role(), QAccessible::Button);
  EXPECT_TRUE(nodeOf(disabled)->state().disabled);
}

TEST(BrindleChip, AnEnabledChipWithoutAnActionIsAPlainLabelWithoutWashOrFocus) {
  ChipPage page;
  auto* plain = page.add("Level 3");
  plain->setSelected(true);
  page.show();
  // 3 px from the left edge lies within the 10 px before the label, so the sample is the fill and
  // never a glyph. A hover wash would change it.
  const QPoint inside(3, plain->height() / 2);
  const QColor idle = plain->grab().toImage().pixelColor(inside);
  QTest::mouseMove(plain, plain->rect().center());
  EXPECT_EQ(plain->grab().toImage().pixelColor(inside), idle);
  EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(nodeOf(plain)->role(), QAccessible::StaticText);
  EXPECT_FALSE(nodeOf(plain)->state().disabled);
  EXPECT_TRUE(nodeOf(plain)->state().selected);
  EXPECT_EQ(nodeOf(plain)->text(QAccessible::Name), "Level 3");
  // Its tooltip shows on hover and is not read out besides the label.
  plain->setTooltip("Third level spells");
  EXPECT_EQ(plain->toolTip(), "Third level spells");
  EXPECT_EQ(nodeOf(plain)->text(QAccessible::Description), "");
}

TEST(BrindleChip, SizesDenseAndPlainChipsAndMakesRoomForTheLeadingIconAndTheRemoveMark) {
  const QFontMetricsF large(BrindleChipStyle::standard().label.font());
  const QFontMetricsF small(BrindleChipStyle::standard().denseLabel.font());
  // The small subtraction keeps floating-point noise from adding a pixel: 48.0000000001 gives 48,
  // not 49.
  const auto ceil = [](double v) { return static_cast<int>(std::ceil(v - 1e-9)); };
  BrindleChip dense("Tag");
  dense.setDense(true);
  EXPECT_EQ(dense.sizeHint(), QSize(ceil(8 + small.horizontalAdvance("Tag") + 8), 24));
  BrindleChip plain("Tag");
  EXPECT_EQ(plain.sizeHint(), QSize(ceil(10 + large.horizontalAdvance("Tag") + 10), 28));
  BrindleChip full("Tag");
  full.setLeadingIcon(icons::star);
  full.setOnDeleted([] {});
  // The icon's 6 + 16 + 6 replaces the 10 px at the start and the mark's 2 + 24 + 2 replaces the
  // 10 px at the end, so this chip is 56 px plus the text.
  EXPECT_EQ(full.sizeHint(), QSize(ceil(6 + 16 + 6 + large.horizontalAdvance("Tag") + 2 + 24 + 2), 28));
}

TEST(BrindleChip, TheRemoveMarkRunsOnlyOnDeletedIsAnnouncedAndDimsWithTheChip) {
  ChipPage page;
  int deleted = 0, pressed = 0;
  auto* tag = page.add("Poisoned");
  tag->setOnPressed([&] { ++pressed; });
  tag->setOnDeleted([&] { ++deleted; });
  tag->setDeleteKey("tag-poisoned-remove");
  auto* named = page.add("Blinded");
  named->setOnDeleted([] {});
  named->setDeleteTooltip("Remove Blinded");
  auto* disabled = page.add("Stunned");
  disabled->setOnPressed([&] { ++pressed; });
  disabled->setOnDeleted([&] { ++deleted; });
  disabled->setEnabledChip(false);
  page.show();

  BrindlePress* mark = tag->deleteMark();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->size(), QSize(24, 24));
  // `right()` is the last pixel inside the rectangle, hence the extra 1. In a tag 100 px wide the
  // mark covers 74 to 97, leaving 98 and 99 as the gap.
  EXPECT_EQ(mark->geometry().right(), tag->width() - 2 - 1);
  EXPECT_EQ(mark->objectName(), "tag-poisoned-remove");
  QTest::mouseClick(mark, Qt::LeftButton);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(nodeOf(mark)->text(QAccessible::Name), "Remove");
  EXPECT_EQ(nodeOf(named->deleteMark())->text(QAccessible::Name), "Remove Blinded");
  EXPECT_EQ(named->deleteMark()->toolTip(), "Remove Blinded");

  // Neither the chip's body nor its mark may run anything now, so both counters keep the values
  // they had after the one click above.
  QTest::mouseClick(disabled, Qt::LeftButton);
  QTest::mouseClick(disabled->deleteMark(), Qt::LeftButton);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_TRUE(nodeOf(disabled->deleteMark())->state().disabled);
  // The mark's glyph: the content colour with its alpha set to 80 %.
  EXPECT_EQ(disabled->deleteGlyphColor(), argb(0xCCB3A893));
  // The alpha is replaced, not multiplied: both glyphs have 0xCC (204 = 0.8 × 255), though the
  // disabled content colour has 0x61 and this one 0xFF.
  EXPECT_EQ(tag->deleteGlyphColor(), argb(0xCCE6DCC8));

  testing_support::saveSnapshot(page.kit.window(), "chips");
}

TEST(BrindleChip, EveryLookDrawsItsOwnFillAndHeight) {
  ChipPage page;
  auto* filter = page.add("Filter");
  filter->setOnSelected([](bool) {});
  auto* selected = page.add("Selected");
  selected->setSelected(true);
  selected->setOnSelected([](bool) {});
  auto* leading = page.add("Humanoid");
  leading->setLeadingIcon(icons::person);
  leading->setOnPressed([] {});
  auto* tag = page.add("Tag");
  tag->setOnDeleted([] {});
  auto* dense = page.add("Dense");
  dense->setDense(true);
  auto* disabled = page.add("Disabled");
  disabled->setEnabledChip(false);
  page.show();
  const std::initializer_list<BrindleChip*> chips{filter, selected, leading, tag, dense, disabled};
  // The pointer may rest where an earlier test left it: no chip is hovered here.
  for (BrindleChip* chip : chips) {
    QEvent leave(QEvent::Leave);
    // `sendEvent` delivers before it returns, so an event on the stack is fine and the hover is
    // gone before the snapshot.
    QApplication::sendEvent(chip, &leave);
  }
  testing_support::saveSnapshot(page.kit.window(), "chip-looks");

  // Left of the label, clear of the rounded corners: the chip's own fill as painted.
  const auto drawnFill = [](BrindleChip* chip) { return chip->grab().toImage().pixelColor(4, chip->height() / 2); };
  // The smallest start padding is the 6 px before a leading icon, so x = 4 misses the content of
  // all six chips.
  for (BrindleChip* chip : chips) {
    EXPECT_EQ(drawnFill(chip), chip->backgroundColor()) << chip->label().toStdString();
    EXPECT_EQ(chip->height(), chip == dense ? 24 : 28) << chip->label().toStdString();
    EXPECT_EQ(chip->deleteMark() != nullptr, chip == tag) << chip->label().toStdString();
  }
  // Literal colours as well, because the loop would still pass if the painting and
  // `backgroundColor` were wrong in the same way.
  EXPECT_EQ(drawnFill(selected), argb(0xFF3D3222));
  EXPECT_EQ(drawnFill(filter), argb(0xFF3B332E));
}

}  // namespace
}  // namespace app
