/*
 * Drives the tab and the picker through their widgets, found by object name, and checks the builds
 * that come out. A harness plays the owner: it stores each change, derives the sheet again and
 * calls `rebuild`, so a test sees the whole round trip of an edit. Edits made on the tab itself
 * arrive before the press returns, while those that go through the picker finish in a coroutine
 * and have to be waited for. Two small tests call the count line and the uses parser directly.
 */
#include "vtt_app/characters/wizard/spells_tab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/spell_picker.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app::characters {
namespace {

using namespace builder_test;

// `classes` is JSON text, an array of list keys, pasted into the data as it stands. The id is the
// name with "-id" added, so the tests can write "Fire Bolt-id" without looking it up.
rules::ContentEntry spellEntry(const std::string& name, int level, const char* classes = R"(["wizard"])",
                               const char* source = "SRD_5_2") {
  const std::string data = R"({"level":)" + std::to_string(level) + R"(,"school":"EVOCATION","castingTime":"Action",
    "classes":)" + classes + "}";
  return entryOf("SPELL", name + "-id", name, data.c_str(), source);
}

// The spells are chosen so that each filter has something to drop: levels 0 to 4, Cure Wounds for
// clerics only, Light for two classes, and three names that contain "fire".
rules::ContentLibrary spellLibrary() {
  return rules::ContentLibrary({fighterEntry(), wizardEntry(), spellEntry("Fire Bolt", 0),
                                spellEntry("Light", 0, R"(["wizard","cleric"])"), spellEntry("Magic Missile", 1),
                                spellEntry("Burning Hands", 1), spellEntry("Cure Wounds", 1, R"(["cleric"])"),
                                spellEntry("Scorching Ray", 2), spellEntry("Fireball", 3),
                                spellEntry("Wall of Fire", 4, R"(["wizard"])", "CUSTOM")});
}

// The defaults describe a spell just added from the Wizard card: that class and not prepared. Pass
// `std::nullopt` as the class for one under Other spells.
rules::KnownSpell knownOf(const std::string& id, std::optional<std::string> classId = "wizard-id", bool prepared = false) {
  return rules::KnownSpell({.spellId = id, .classId = std::move(classId), .prepared = prepared});
}

rules::CharacterBuild spellsBuild(const char* classId, int level, std::vector<rules::KnownSpell> spells) {
  return rules::CharacterBuild(rules::CharacterBuild::Fields{
      .classes = {rules::ClassLevel({.classId = classId, .level = level})}, .spells = std::move(spells)});
}

// A tab whose owner keeps each change and derives the sheet again, as the wizard does.
struct SpellsHarness {
  // `library` and `stored` have to be set before the body runs, because `options` derives the
  // first sheet from them.
  explicit SpellsHarness(rules::CharacterBuild build, CreateSpell create = nullptr)
      : library(spellLibrary()), stored(std::move(build)) {
    tab = new SpellsTab(options(std::move(create)));
    shown = std::make_unique<BuilderViewWindow>(tab, QSize{800, 900});
  }

  // The change callback captures `this`, so the harness must stay where it was built for as long
  // as the tab lives.
  SpellsTabOptions options(CreateSpell create) {
    return {.build = stored,
            .sheet = rules::deriveSheet(stored, library),
            .library = library,
            .onChange =
                [this](rules::CharacterBuild changed) {
                  stored = changed;
                  ++changes;
                  // Starts from the tab's current options so that the library and both callbacks
                  // carry over; only the build and the sheet are replaced.
                  SpellsTabOptions next = tab->options();
                  next.build = stored;
                  next.sheet = rules::deriveSheet(stored, library);
                  tab->rebuild(std::move(next));
                  // Carries out pending `deleteLater` calls now, so that the next lookup by name
                  // doesn't meet a widget that is on its way out.
                  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                },
            .createSpell = std::move(create)};
  }

  // The picker is opened from a coroutine, so the dialog is polled for instead of being expected
  // at once.
  BrindleDialog* dialog(const QString& name) {
    BrindleDialog* found = nullptr;
    testing_support::waitUntil([&] { return (found = shown->keyed<BrindleDialog>(name)) != nullptr; });
    return found;
  }
  SpellPickerDialog* picker() { return shown->keyed<SpellPickerDialog>(QStringLiteral("spell-picker")); }
  // Hidden chips are skipped, which leaves the labels a user would see.
  QStringList chipLabels() {
    QStringList labels;
    for (BrindleChip* chip : picker()->findChildren<BrindleChip*>()) {
      if (chip->isVisible() && chip->objectName().startsWith(QStringLiteral("spell-level-"))) labels << chip->label();
    }
    return labels;
  }
  QStringList shownNames() {
    QStringList names;
    for (const rules::ContentEntry* entry : picker()->shown()) names << QString::fromStdString(entry->name());
    return names;
  }

  rules::ContentLibrary library;
  rules::CharacterBuild stored;
  SpellsTab* tab = nullptr;
  std::unique_ptr<BuilderViewWindow> shown;
  // How many builds the tab has sent; tests wait on it or use it to show that one press made one
  // change.
  int changes = 0;
};

TEST(CasterCountLine, CountsCantripsAndPreparedAgainstTheClassTable) {
  using rules::sheet_test::spellOf;
  rules::SheetSpell cantrip1 = spellOf("Fire Bolt", R"({"level":0})");
  rules::SheetSpell cantrip2 = spellOf("Light", R"({"level":0})");
  rules::SheetSpell first = spellOf("Magic Missile", R"({"level":1})");
  rules::SheetSpell unprepared = spellOf("Sleep", R"({"level":1})");
  // The other spells are counted as prepared without being set so; this one has to be switched
  // off.
  unprepared.prepared = false;
  rules::SheetSpellcasting caster = rules::sheet_test::casterNamed("Wizard", "wizard-id");
  // The fresh caster has no limits and no top level, so all the optional parts are missing. Both
  // cantrips count, and Sleep adds nothing.
  EXPECT_EQ(casterCountLine(caster, {cantrip1, cantrip2, unprepared}), QStringLiteral("Cantrips 2 · prepared 0"));
  caster.maxSpellLevel = 1;
  // The same spell three times is enough, as the line counts entries and doesn't look at names.
  const std::vector<rules::SheetSpell> five{cantrip1, cantrip2, first, first, first};
  EXPECT_EQ(casterCountLine(caster, five), QStringLiteral("Cantrips 2 · prepared 3 · spells up to level 1"));
  caster.cantripsKnown = 3;
  caster.preparedCount = 4;
  EXPECT_EQ(casterCountLine(caster, five), QStringLiteral("Cantrips 2 of 3 · prepared 3 of 4 · spells up to level 1"));
}

// " 999 " passes once trimmed and "1000" fails on its length. "2.5" and "-3" are short enough but
// hold a character that isn't a digit.
TEST(ResourceUses, TakesWholeNumbersFromOneTo999) {
  const std::vector<std::pair<QString, std::optional<int>>> cases{
      {"1", 1}, {" 999 ", 999}, {"0", std::nullopt}, {"1000", std::nullopt}, {"", std::nullopt},
      {"-3", std::nullopt}, {"2.5", std::nullopt}, {"x", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(resourceUses(text), expected) << text.toStdString();
}

// A fighter with one spell known outside any class: no card is made, yet the spell is listed and
// another can be added.
TEST(SpellsTab, WithoutCastersSaysSoAndStillAddsOtherSpells) {
  SpellsHarness harness(spellsBuild("fighter-id", 1, {knownOf("Light-id", std::nullopt)}));
  EXPECT_TRUE(harness.shown->keyed<QLabel>(QStringLiteral("no-casters"))->text().startsWith(
      QStringLiteral("None of this character's classes casts spells.")));
  EXPECT_NE(harness.shown->keyed(QStringLiteral("spell-light")), nullptr);  // under Other spells
  harness.shown->keyed<BrindleButton>(QStringLiteral("add-other-spell"))->press();
  EXPECT_EQ(harness.dialog(QStringLiteral("spell-picker-dialog"))->titleLabel()->text(), QStringLiteral("Add a spell"));
  // No caster: no class option, all nine levels, and the spell known outside a class is not offered again.
  EXPECT_EQ(harness.shown->keyed(QStringLiteral("spell-class-only")), nullptr);
  // "All", "Cantrips" and the levels 1 to 9 make eleven.
  EXPECT_EQ(harness.chipLabels().size(), 11);
  EXPECT_FALSE(harness.shownNames().contains(QStringLiteral("Light")));
  harness.shown->keyed<BrindleListRow>(QStringLiteral("pick-spell-fireball"))->press();
  // The press only closes the dialog; the spell is added when the waiting coroutine goes on.
  testing_support::waitUntil([&] { return harness.changes == 1; });
  ASSERT_EQ(harness.stored.spells().size(), 2u);
  // Added without a caster, the spell has no class id and starts unprepared.
  EXPECT_EQ(harness.stored.spells()[1], knownOf("Fireball-id", std::nullopt));
}

TEST(SpellsTab, CasterCardListsItsSpellsAndEditsOnlyTheTickedOne) {
  SpellsHarness harness(spellsBuild("wizard-id", 3, {knownOf("Magic Missile-id"), knownOf("Fire Bolt-id"),
                                                     knownOf("Burning Hands-id", "wizard-id", true)}));
  // Fire Bolt is the one cantrip and Burning Hands the one prepared spell; Magic Missile is known
  // but adds to neither number.
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("caster-wizard"))->text(),
            QStringLiteral("Cantrips 1 · prepared 1 · spells up to level 2"));
  EXPECT_EQ(harness.shown->keyed(QStringLiteral("prepared-fire-bolt")), nullptr);  // a cantrip
  harness.shown->keyed<BrindleToggle>(QStringLiteral("prepared-magic-missile"))->press();
  // No wait is needed: the toggle calls straight through to the harness.
  ASSERT_EQ(harness.changes, 1);
  // The comparison includes the order. The card shows Fire Bolt first, but the build keeps Magic
  // Missile in front.
  EXPECT_EQ(harness.stored.spells(),
            (std::vector<rules::KnownSpell>{knownOf("Magic Missile-id", "wizard-id", true), knownOf("Fire Bolt-id"),
                                            knownOf("Burning Hands-id", "wizard-id", true)}));
  harness.shown->keyed<BrindleIconButton>(QStringLiteral("remove-spell-fire-bolt"))->press();
  EXPECT_EQ(harness.stored.spells().size(), 2u);
  harness.shown->snapshot(QStringLiteral("spells-tab-caster"));
}

// One picker stays open through the whole test, so each step builds on the filters set before it.
TEST(SpellPicker, FromACasterFiltersByLevelClassAndSearch) {
  SpellsHarness harness(spellsBuild("wizard-id", 3, {knownOf("Magic Missile-id")}));
  harness.shown->keyed<BrindleButton>(QStringLiteral("add-spell-wizard"))->press();
  EXPECT_EQ(harness.dialog(QStringLiteral("spell-picker-dialog"))->titleLabel()->text(),
            QStringLiteral("Add a Wizard spell"));
  // The caster's top level is 2, and the chips stop there while the up-to-level option is on.
  EXPECT_EQ(harness.chipLabels(), (QStringList{"All", "Cantrips", "1", "2"}));
  // Class only and up to level 2; the known Magic Missile is left out.
  EXPECT_EQ(harness.shownNames(), (QStringList{"Fire Bolt", "Light", "Burning Hands", "Scorching Ray"}));
  // With the option off all the chips return, and the level 4 Wall of Fire is listed. The class
  // option is still on.
  harness.shown->keyed<BrindleToggle>(QStringLiteral("spell-up-to-level"))->press();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(harness.chipLabels().size(), 11);
  EXPECT_TRUE(harness.shownNames().contains(QStringLiteral("Wall of Fire")));
  // Cure Wounds is on the cleric list only, so it shows up once the class option is off.
  harness.shown->keyed<BrindleToggle>(QStringLiteral("spell-class-only"))->press();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(harness.shownNames().contains(QStringLiteral("Cure Wounds")));
  harness.shown->keyed<BrindleChip>(QStringLiteral("spell-level-1"))->press();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Magic Missile is level 1 as well, but is already known for this class.
  EXPECT_EQ(harness.shownNames(), (QStringList{"Burning Hands", "Cure Wounds"}));
  harness.shown->keyed<BrindleChip>(QStringLiteral("spell-level-all"))->press();
  QLineEdit* search = harness.shown->keyed<QLineEdit>(QStringLiteral("spell-search"));
  // The spaces and capitals check that the search trims its text and ignores case. The results
  // come by level: 0, 3 and 4.
  QTest::keyClicks(search, QStringLiteral("  FIRE "));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(harness.shownNames(), (QStringList{"Fire Bolt", "Fireball", "Wall of Fire"}));
  EXPECT_NE(harness.shown->keyed(QStringLiteral("pick-spell-wall-of-fire")), nullptr);
  harness.shown->snapshot(QStringLiteral("spell-picker-filtered"));
  // Typed after the earlier text, so the search now holds both and matches no name.
  QTest::keyClicks(search, QStringLiteral("zzz"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(harness.shown->keyed(QStringLiteral("no-spells")), nullptr);
  EXPECT_NE(harness.shown->keyed(QStringLiteral("create-spell")), nullptr);  // offered when nothing matches
}

// The callback stands in for the spell editor and returns an entry that is not in the library,
// which shows that the tab adds it by its id alone.
TEST(SpellPicker, CreateRowAddsTheNewSpellToTheCardsClassUnprepared) {
  std::optional<std::string> askedFor;
  SpellsHarness harness(spellsBuild("wizard-id", 1, {}),
                        [&](std::optional<std::string> classKey) -> QCoro::Task<std::optional<rules::ContentEntry>> {
                          askedFor = classKey;
                          co_return spellEntry("Frost Lance", 1);
                        });
  harness.shown->keyed<BrindleButton>(QStringLiteral("add-spell-wizard"))->press();
  // Called for its wait; the create row can't be pressed before the dialog is there.
  harness.dialog(QStringLiteral("spell-picker-dialog"));
  harness.shown->keyed<BrindleListRow>(QStringLiteral("create-spell"))->press();
  testing_support::waitUntil([&] { return harness.changes == 1; });
  // The callback is given the list key "wizard", while the stored spell below carries the class id
  // "wizard-id".
  EXPECT_EQ(askedFor, std::optional<std::string>("wizard"));
  EXPECT_EQ(harness.stored.spells(), (std::vector<rules::KnownSpell>{knownOf("Frost Lance-id")}));
}

TEST(SpellsTab, ResourcesAddEditAndRefuseUsesOutsideTheRange) {
  SpellsHarness harness(spellsBuild("fighter-id", 1, {}));
  harness.shown->keyed<BrindleButton>(QStringLiteral("add-resource"))->press();
  ASSERT_EQ(harness.stored.customResources().size(), 1u);
  const rules::CustomResource added = harness.stored.customResources()[0];
  EXPECT_EQ(added.name(), "New resource");
  EXPECT_EQ(added.max(), 1);
  EXPECT_EQ(added.recharge(), rules::Rest::longRest);
  EXPECT_TRUE(added.key().starts_with("custom-"));
  // The row is named after the resource's key, which isn't known until the resource has been
  // added.
  QWidget* row = harness.shown->keyed(QString::fromStdString(added.key()));
  ASSERT_NE(row, nullptr);
  // This pointer is used across several rebuilds, which works only because the tab keeps the row
  // and its fields.
  auto* uses = row->findChild<QLineEdit*>(QStringLiteral("resource-uses"));
  for (const QString& refused : {QStringLiteral("0"), QStringLiteral("1000")}) {
    uses->selectAll();
    uses->insert(refused);  // as pasted
  }
  EXPECT_EQ(harness.stored.customResources()[0].max(), 1);
  uses->selectAll();
  // Arrives as two edits: "1" equals the stored maximum and sends nothing, then "12" is stored.
  QTest::keyClicks(uses, QStringLiteral("12"));
  EXPECT_EQ(harness.stored.customResources()[0].max(), 12);
  auto* name = row->findChild<QLineEdit*>(QStringLiteral("resource-name"));
  name->selectAll();
  // Each letter stores a longer name. The space after "Wand" is trimmed off and sends nothing
  // until the next letter follows.
  QTest::keyClicks(name, QStringLiteral("Wand charges"));
  EXPECT_EQ(harness.stored.customResources()[0].name(), "Wand charges");
  // The row lived through every rebuild, so the field kept the focus and its text.
  EXPECT_EQ(harness.shown->keyed(QString::fromStdString(added.key())), row);
  harness.shown->snapshot(QStringLiteral("spells-tab-resources"));
  // The press removes the very row that holds the button, so the button and field pointers must
  // not be used after it.
  row->findChild<BrindleIconButton*>(QStringLiteral("resource-remove"))->press();
  EXPECT_TRUE(harness.stored.customResources().empty());
}

}  // namespace
}  // namespace app::characters
