/*
 * Drives the active band and the quick bar's row as real widgets and checks what they show and
 * which callbacks they run. Most cases push a page holding one band into a test window, hand the
 * band a spec and look chips up by object name, then press them or read their state. Calling
 * setSpec again on the same band is part of what is tested, since chips have to survive a spec
 * that changes only the actions. Callbacks here just record what they heard, so a press does not
 * alter the items on screen.
 */
#include "vtt_app/characters/sheet/active_band.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app::characters {
namespace {

// The key doubles as the name, so a chip's label and its object name can be told from one word.
// With `prepared` false the roll stays empty, which is what makes the item count as gone.
ActiveItem bandRider(const char* key, bool on, bool prepared = true) {
  rules::ActiveRider rider{.key = key, .name = key, .on = on};
  if (prepared) rider.roll = rules::SheetSpellRoll{.damage = {rules::DamagePart("1d6", rules::DamageType::radiant)}};
  return {.kind = ActiveKind::rider, .rider = rider};
}

// The inner state is set, so the item is live, and its summary is empty, so the chip's text is the
// bare name.
ActiveItem bandState(const std::string& name) {
  return {.kind = ActiveKind::state,
          .state = rules::ActiveState{.key = name, .name = name, .state = rules::SheetState{.key = name, .name = name, .startedBy = std::nullopt, .effects = {}, .summary = ""}}};
}

// A band on a page of the kit's window, `width` wide.
struct BandPage {
  // Reduced motion is the default so that a test does not meet a chip in the middle of its fade.
  explicit BandPage(ReduceMotion motion = ReduceMotion::on, int width = 900) : kit({1280, 720}, motion) {
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    band = new ActiveBand(page.get());
    // The folding depends on the width, so it is fixed here rather than left to the layout.
    band->setFixedWidth(width);
    column->addWidget(band, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
  }
  KitTestWindow kit;
  // Not owned: the band is a child of the page, which the route on the kit's stack takes over, so
  // the pointer is good while that page lives.
  ActiveBand* band;
};

TEST(ActiveBandView, ShowsNothingToAReadOnlyViewerAndTheEmptyBandToAnEditor) {
  BandPage page;
  // No items and no wish to show when empty is what a viewer without edit rights gets for a
  // character with nothing on.
  page.band->setSpec({.items = {}, .showWhenEmpty = false});
  EXPECT_FALSE(page.band->spec().shows());
  EXPECT_TRUE(page.band->isHidden());

  page.band->setSpec({.items = {}, .showWhenEmpty = true});
  EXPECT_FALSE(page.band->isHidden());
  EXPECT_NE(page.band->findChild<QLabel*>("active-nothing"), nullptr);
  EXPECT_THAT(visibleTexts(*page.band).join('|').toStdString(), testing::HasSubstr("Active"));
  EXPECT_EQ(page.band->findChild<QWidget*>("active-add-condition"), nullptr) << "no token on the scene";

  int opened = 0;
  // The add button depends on the callback being set, not on the items: the list is as empty as in
  // the spec before.
  page.band->setSpec({.items = {}, .onAddCondition = [&opened] { ++opened; }, .showWhenEmpty = true});
  auto* add = page.band->findChild<BrindlePress*>("active-add-condition");
  ASSERT_NE(add, nullptr);
  add->press();
  EXPECT_EQ(opened, 1);
}

TEST(ActiveBandView, ChipsSwitchAndEndThroughTheActionsOfTheMoment) {
  BandPage page;
  std::vector<QString> heard;
  ActiveActions first{.switchRider = [&](const QString& key, bool on) { heard.push_back("1:" + key + (on ? "+on" : "+off")); },
                      .endRider = [&](const QString& key) { heard.push_back("1:" + key + "+end"); }};
  // "hex" is on its target and has a roll; "mark" is off and has none, so it stands for a rider
  // that is gone.
  page.band->setSpec({.items = {bandRider("hex", true), bandRider("mark", false, false)}, .actions = first, .showWhenEmpty = true});
  auto* hex = page.band->findChild<ActiveChip*>("active-rider-hex");
  ASSERT_NE(hex, nullptr);
  ASSERT_NE(hex->findChild<QWidget*>("active-dot-on"), nullptr);
  // The same items with new actions keep the chips and reach the new actions.
  ActiveActions second = first;
  // The tag "2:" tells the new callback from the old one. `endRider` is still the copy from
  // `first`, which is why the ends below are heard as "1:".
  second.switchRider = [&](const QString& key, bool on) { heard.push_back("2:" + key + (on ? "+on" : "+off")); };
  page.band->setSpec({.items = {bandRider("hex", true), bandRider("mark", false, false)}, .actions = second, .showWhenEmpty = true});
  // The same pointer shows that the chip was kept rather than built anew, so focus or a running
  // press would not be lost to an actions-only change.
  EXPECT_EQ(page.band->findChild<ActiveChip*>("active-rider-hex"), hex);
  // The rider is on, so the press asks for off: "2:hex+off".
  hex->press();
  // A rider that is gone is muted and not pressable, and its end mark and Delete still end it.
  auto* mark = page.band->findChild<ActiveChip*>("active-rider-mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->hasAction());
  EXPECT_EQ(mark->contentColor(), palette::secondary);
  ASSERT_NE(mark->deleteMark(), nullptr);
  EXPECT_EQ(mark->deleteMark()->objectName(), "active-rider-end-mark");
  mark->setFocus();
  QTest::keyClick(mark, Qt::Key_Delete);
  mark->deleteMark()->press();
  // Delete and the end mark each add one "1:mark+end"; the second is still heard because recording
  // the first removes nothing.
  EXPECT_THAT(heard, testing::ElementsAre("2:hex+off", "1:mark+end", "1:mark+end"));
}

TEST(ActiveBandView, AFoldedBandShowsTwoRowsThenTheOverflowChip) {
  // Twelve state chips cannot fit two rows at 420, so the overflow chip has to appear.
  BandPage page(ReduceMotion::on, 420);
  std::vector<ActiveItem> items;
  for (int i = 0; i < 12; ++i) items.push_back(bandState("State " + std::to_string(i)));
  page.band->setSpec({.items = items, .onAddCondition = [] {}, .showWhenEmpty = true, .twoRows = true});
  // Lets the pending layout work run before the shown chips are counted.
  QApplication::processEvents();
  ASSERT_NE(page.band->moreChip(), nullptr);
  const std::size_t shown = page.band->shownCount();
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, items.size());
  // The hidden chips are those left over: with 5 of 12 shown the label would read "+7 more".
  EXPECT_EQ(page.band->moreChip()->label(), QStringLiteral("+%1 more").arg(items.size() - shown));
  EXPECT_EQ(page.band->findChildren<ActiveChip*>().size(), shown) << "each shown chip once";
  EXPECT_EQ(page.band->findChildren<ActiveMoreChip*>().size(), 1u);
  // Chips are shown from the front, so the last item is among the hidden ones and has to be named
  // in the tooltip.
  EXPECT_THAT(page.band->moreChip()->toolTip().toStdString(), testing::HasSubstr("State 11"));
  page.band->moreChip()->press();
  // Gives what the press opens time to appear before the snapshot and the lookup.
  QTest::qWait(250);
  testing_support::saveSnapshot(page.kit.window(), "active-band-folded-more");
  // Searched from the window, not the band, and under the prefix "active-more-", which keeps it
  // apart from a chip of the band itself.
  EXPECT_NE(page.kit.window().findChild<ActiveChip*>("active-more-state-State 11"), nullptr);
  // Unfolded, every chip shows.
  page.band->setSpec({.items = items, .onAddCondition = [] {}, .showWhenEmpty = true, .twoRows = false});
  EXPECT_EQ(page.band->shownCount(), items.size());
  EXPECT_EQ(page.band->moreChip(), nullptr);
  // As the event loop would, while the window is still there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ActiveBandView, ChipsFadeInUnlessMotionIsReduced) {
  for (const ReduceMotion motion : {ReduceMotion::off, ReduceMotion::on}) {
    // A new page per setting, so the chip is new to the band both times and has a reason to fade
    // in.
    BandPage page(motion);
    page.band->setSpec({.items = {bandState("Rage")}, .showWhenEmpty = true});
    QApplication::processEvents();
    auto* chip = page.band->findChild<ActiveChip*>("active-state-Rage");
    ASSERT_NE(chip, nullptr);
    // The fade works through a graphics effect; after one round of events it is still attached
    // when motion is allowed, and with reduced motion there is none.
    EXPECT_EQ(chip->graphicsEffect() != nullptr, motion == ReduceMotion::off);
  }
}

TEST(ActiveRowView, TheQuickBarsRowIsCompactAndAbsentWithoutItems) {
  // An empty row hides itself, so the quick bar keeps no gap for it.
  ActiveRow none({}, {});
  EXPECT_TRUE(none.isHidden());
  ActiveRow row({bandRider("hex", true)}, {});
  auto* chip = row.findChild<ActiveChip*>("quick-active-rider-hex");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->label(), "hex");
  // The compact label drops the details, so the tooltip has to open with the full text.
  EXPECT_THAT(chip->toolTip().toStdString(), testing::StartsWith("hex · on target · +1d6 radiant\n"));
  EXPECT_EQ(row.objectName(), "quick-active");
}

}  // namespace
}  // namespace app::characters
