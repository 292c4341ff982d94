/*
 * Checks the registry against in-memory settings in a 1280 × 800 view, asserting exact rectangles
 * and counting notices and settings changes. The counts matter as much as the positions: they show
 * that layout and drag steps write nothing, and that one user action does not notify more than it
 * should. Each test, or each loop pass that needs a clean start, builds its own fixture, so no
 * stored text carries over.
 */
#include "vtt_app/tabletop/panels/floating_panels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace {

using app::FloatingPanels;
using tabletop::FloatingKind;
using tabletop::FloatingPlace;
using tabletop::FloatingRect;
using tabletop::ScreenSize;

// A registry over memory settings that counts its notifications and the settings' changes.
struct PanelsFixture {
  // The member order matters: the registry refers to the settings, and the listeners write to the
  // counters, so each is declared after what it uses and destroyed before it.
  app::TableSettings settings;
  int settingsChanges = 0;
  app::ListenerHandle countingSettings = settings.listen([this] { ++settingsChanges; });
  FloatingPanels panels{settings};
  int notified = 0;
  app::ListenerHandle counting = panels.listen([this] { ++notified; });

  QString stored(FloatingKind kind) {
    return settings[QString::fromStdString(tabletop::floatingSettingsKey(kind))].value_or(QString());
  }
};

const QString sheet1 = FloatingPanels::sheetId(QStringLiteral("c1"));
const QString sheet2 = FloatingPanels::sheetId(QStringLiteral("c2"));

TEST(FloatingPanelsTest, ANewRegistryHasEveryKindDockedAndTheDiceAtItsFallback) {
  PanelsFixture f;
  for (FloatingKind kind : tabletop::floatingKinds) {
    EXPECT_FALSE(f.panels.floats(kind));
    EXPECT_EQ(f.panels.placeOf(kind), FloatingPlace());
  }
  EXPECT_EQ(f.panels.screen(), ScreenSize(1280, 800));
  EXPECT_EQ(f.panels.rectOf(QStringLiteral("dice"), FloatingKind::dice), FloatingRect(16, 48, 320, 470));
  EXPECT_EQ(f.panels.zOf(QStringLiteral("dice")), 0);
  // Only the dice are in the z-order, so an absent id gets the list's size, 1.
  EXPECT_EQ(f.panels.zOf(QStringLiteral("initiative")), 1) << "not laid out: above all others";
  EXPECT_EQ(f.panels.revision.value(), 0);
  EXPECT_EQ(f.settingsChanges, 0) << "laying out writes nothing";
}

TEST(FloatingPanelsTest, ASecondSheetCascadesFromTheFirstOrFallsBackInsideTheView) {
  PanelsFixture f;
  f.panels.openSheet(QStringLiteral("c1"));
  EXPECT_TRUE(f.panels.floats(FloatingKind::sheet));
  EXPECT_EQ(f.panels.rectOf(sheet1, FloatingKind::sheet), FloatingRect(72, 48, 480, 704));
  f.panels.openSheet(QStringLiteral("c2"));
  // One cascade step is 24 px right and down, and 72 + 704 = 776 still fits the height of 800.
  EXPECT_EQ(f.panels.rectOf(sheet2, FloatingKind::sheet), FloatingRect(96, 72, 480, 704));

  // Closing drops the sheet's current place, so reopening it has to place it afresh instead of
  // reusing (96, 72).
  f.panels.closeSheet(QStringLiteral("c2"));
  f.panels.moveTo(sheet1, FloatingKind::sheet, FloatingRect(700, 90, 480, 704));
  f.panels.openSheet(QStringLiteral("c2"));
  // From top 90 the step would end at 90 + 24 + 704 = 818, below 800, so the sheet takes the
  // fallback position, although it then no longer sits beside the first one.
  EXPECT_EQ(f.panels.rectOf(sheet2, FloatingKind::sheet), FloatingRect(72, 48, 480, 704))
      << "24 px lower would pass the bottom of the view";
}

TEST(FloatingPanelsTest, OpeningASheetAgainRaisesItWithoutANewRevision) {
  PanelsFixture f;
  f.panels.openSheet(QStringLiteral("c1"));
  EXPECT_EQ(f.panels.revision.value(), 2) << "a new sheet, and the sheets float";
  f.panels.openSheet(QStringLiteral("c2"));
  // The kind floats already, so a second sheet adds one step, not two.
  EXPECT_EQ(f.panels.revision.value(), 3);
  f.panels.openSheet(QStringLiteral("c1"));
  EXPECT_EQ(f.panels.revision.value(), 3);
  // Raising changes the z-order but not the opening order.
  EXPECT_THAT(f.panels.sheets(), ::testing::ElementsAre("c1", "c2"));
  EXPECT_EQ(f.panels.zOf(sheet1), 1);
  EXPECT_EQ(f.panels.zOf(sheet2), 0);

  const int before = f.notified;
  f.panels.raise(sheet1);
  f.panels.closeSheet(QStringLiteral("c9"));
  EXPECT_EQ(f.notified, before) << "raising the top panel or closing a sheet not open notifies nobody";
  f.panels.closeSheet(QStringLiteral("c1"));
  EXPECT_EQ(f.panels.revision.value(), 4);
  // The same number as before, for another reason: only c2 is left in the list, so its size, 1,
  // stands for an absent id.
  EXPECT_EQ(f.panels.zOf(sheet1), 1) << "forgotten: out of the z-order";
  EXPECT_THAT(f.panels.sheets(), ::testing::ElementsAre("c2"));
}

TEST(FloatingPanelsTest, ADragWritesTheSettingsOnceAtItsEndAndAnUnmovedSettleNever) {
  PanelsFixture f;
  f.panels.setFloats(FloatingKind::initiative, true);
  EXPECT_EQ(f.panels.revision.value(), 1);
  // Counted after setFloats, which writes once itself.
  const int writes = f.settingsChanges;
  const QString id = QStringLiteral("initiative");
  f.panels.rectOf(id, FloatingKind::initiative);
  // Three steps of one drag: each replaces the current place, and only the last reaches the
  // settings.
  for (double x : {100.0, 200.0, 300.0}) f.panels.moveTo(id, FloatingKind::initiative, FloatingRect(x, 100, 320, 420));
  EXPECT_EQ(f.settingsChanges, writes);
  f.panels.settle(id, FloatingKind::initiative);
  EXPECT_EQ(f.settingsChanges, writes + 1);
  EXPECT_EQ(f.panels.placeOf(FloatingKind::initiative),
            FloatingPlace::of(FloatingRect(300, 100, 320, 420), {1280, 800}));

  const int notified = f.notified;
  // The place serializes to the text already stored, so remember returns before writing or
  // notifying.
  f.panels.settle(id, FloatingKind::initiative);
  EXPECT_EQ(f.settingsChanges, writes + 1);
  EXPECT_EQ(f.notified, notified);

  // The next table opens the kind where it was left, also in another window size.
  FloatingPanels again(f.settings);
  // The view must be set before rectOf, which resolves the stored place against it.
  again.setScreen({1000, 700});
  const FloatingRect reopened = again.rectOf(id, FloatingKind::initiative);
  // The position is kept as a share of the free space. Across, 1280 - 320 = 960 becomes 1000 - 320
  // = 680, so 300 turns into 212.5; down, 800 - 420 = 380 becomes 700 - 420 = 280, so 100 turns
  // into about 73.7.
  EXPECT_DOUBLE_EQ(reopened.left(), 300 * 680.0 / 960);
  EXPECT_DOUBLE_EQ(reopened.top(), 100 * 280.0 / 380);
}

TEST(FloatingPanelsTest, UnreadableStoredPlacementsReadAsDocked) {
  // Broken JSON, two valid values that are not objects, and an object whose x is not a number.
  for (const char* text : {"{bad", "[1,2]", "\"docked\"", "{\"docked\":false,\"x\":\"left\"}"}) {
    PanelsFixture f;
    f.settings.set(app::table_keys::floating(QStringLiteral("dice")), QString::fromUtf8(text));
    // True only for the last text: its docked flag is still honoured, so the dice float, while the
    // unusable x leaves them at the fallback rectangle.
    const bool objectText = text[0] == '{' && text[1] == '"';
    EXPECT_EQ(f.panels.floats(FloatingKind::dice), objectText) << text;
    EXPECT_EQ(f.panels.rectOf(QStringLiteral("dice"), FloatingKind::dice), FloatingRect(16, 48, 320, 470)) << text;
  }
}

TEST(FloatingPanelsTest, APlacementRestoredAfterTheTableOpenedShows) {
  PanelsFixture f;
  const int revision = f.panels.revision.value();
  // The registry hears this change too, but finds each kind's text as it last saw it.
  f.settings.set(app::table_keys::wallsShape, QStringLiteral("room"));
  EXPECT_EQ(f.notified, 0) << "other keys are not the registry's";
  f.settings.set(app::table_keys::floating(QStringLiteral("dice")), QStringLiteral(R"({"docked":false})"));
  // Unlike a write by the registry itself, this one arrives through settingsChanged, which must
  // both notify and move the revision.
  EXPECT_EQ(f.notified, 1);
  EXPECT_EQ(f.panels.revision.value(), revision + 1);
  EXPECT_TRUE(f.panels.floats(FloatingKind::dice));
}

TEST(FloatingPanelsTest, OnlySheetsGoCompactAndTheFormIsRememberedForTheNextSheet) {
  PanelsFixture f;
  for (FloatingKind kind : {FloatingKind::statBlock, FloatingKind::initiative, FloatingKind::dice}) {
    const QString id = QString::fromStdString(tabletop::floatingKindName(kind));
    const FloatingRect before = f.panels.rectOf(id, kind);
    f.panels.toggleCompact(id, kind);
    EXPECT_FALSE(f.panels.isCompact(id));
    EXPECT_EQ(f.panels.rectOf(id, kind), before);
  }
  // toggleCompact returns for these kinds before it touches a place or the settings.
  EXPECT_EQ(f.settingsChanges, 0);

  f.panels.openSheet(QStringLiteral("c1"));
  const FloatingRect wide = f.panels.rectOf(sheet1, FloatingKind::sheet);
  const int notified = f.notified;
  f.panels.toggleCompact(sheet1, FloatingKind::sheet);
  // The toggle changes the place, the z-order and the settings, yet listeners hear of it once.
  EXPECT_EQ(f.notified, notified + 1);
  EXPECT_TRUE(f.panels.isCompact(sheet1));
  const FloatingRect narrow = f.panels.rectOf(sheet1, FloatingKind::sheet);
  EXPECT_EQ(narrow.width(), 340);
  // The wide sheet spans 72 to 552, so at 340 wide the compact one starts at 212.
  EXPECT_EQ(narrow.left() + narrow.width(), wide.left() + wide.width()) << "the right edge stays";
  EXPECT_TRUE(f.panels.placeOf(FloatingKind::sheet).compact());
  EXPECT_FALSE(f.panels.placeOf(FloatingKind::sheet).docked());

  // With no other sheet placed there is nothing to cascade from, so the next sheet takes the
  // kind's remembered place, compact form included.
  f.panels.closeSheet(QStringLiteral("c1"));
  f.panels.openSheet(QStringLiteral("c3"));
  const QString sheet3 = FloatingPanels::sheetId(QStringLiteral("c3"));
  EXPECT_EQ(f.panels.rectOf(sheet3, FloatingKind::sheet), narrow);
  EXPECT_TRUE(f.panels.isCompact(sheet3));
  f.panels.toggleCompact(sheet3, FloatingKind::sheet);
  // Expanding restores the full width even though this sheet itself was never wide.
  EXPECT_EQ(f.panels.rectOf(sheet3, FloatingKind::sheet), wide);
}

TEST(FloatingPanelsTest, TheInitiativeTrackerOpensLeftOfWhatTheScreenTakesAtTheRight) {
  PanelsFixture f;
  // Set before the first rectOf, because the place found then is kept and later insets do not move
  // it.
  f.panels.setRightInset(FloatingPanels::railWidth + FloatingPanels::sidebarWidth);
  // The inset is 56 + 340 = 396, and 1280 - 396 - 320 leaves 564; a gap of 16 gives the left edge,
  // 548.
  EXPECT_EQ(f.panels.rectOf(QStringLiteral("initiative"), FloatingKind::initiative), FloatingRect(548, 48, 320, 420));
}

}  // namespace
