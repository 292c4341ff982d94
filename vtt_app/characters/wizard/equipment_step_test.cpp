/*
 * Checks the functions that edit a build on plain values first, then drives the equipment page and
 * the item picker through real widgets in a window. The page tests run a loop like the wizard's: a
 * press reaches `onUpdate`, the harness stores the new build, derives its sheet and passes both
 * back with `rebuild`. Assertions then read the stored build or the rebuilt page, so widgets are
 * mostly looked up again by name after a change. The picker tests start a coroutine and wait until
 * it has delivered its result.
 */
#include "vtt_app/characters/wizard/equipment_step.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "testing/await.h"
#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/item_picker.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"

namespace app::characters {
namespace {

using namespace builder_test;

// `data` is the entry's JSON as raw text; its category and the nested armor or attunement object
// decide how the build functions treat the item.
rules::ContentEntry gearEntry(const std::string& id, const std::string& name, const char* data) {
  return entryOf("ITEM", id, name, data, "SRD_5_2");
}

// The id is not the name in lower case: the starting package and the picker's row say
// "chain-mail", while carried items refer to "chain-id".
rules::ContentEntry chainMail() {
  return gearEntry("chain-id", "Chain Mail", R"({"category":"ARMOR","armor":{"category":"HEAVY","base":16}})");
}
// Light where the chain mail is heavy, so the tests show that body armor of different categories
// still excludes each other.
rules::ContentEntry leather() {
  return gearEntry("leather-id", "Leather Armor", R"({"category":"ARMOR","armor":{"category":"LIGHT","base":11}})");
}
// Has an armor object like body armor does, yet the worn rules must count it separately.
rules::ContentEntry shieldEntry() {
  return gearEntry("shield-id", "Shield", R"({"category":"SHIELD","armor":{"category":"SHIELD","base":2}})");
}
rules::ContentEntry ringEntry() {
  return gearEntry("ring-id", "Ring of Warmth", R"({"category":"RING","attunement":{"required":true}})");
}
// "Slashing" occurs in the damage type but not in the name, which lets the search test prove that
// more than names are searched.
rules::ContentEntry longswordEntry() {
  return gearEntry("longsword-id", "Longsword",
                   R"({"category":"WEAPON","weapon":{"damage":"1d8","damageType":"SLASHING"}})");
}
rules::ContentEntry maceEntry() {
  return gearEntry("mace-id", "Mace", R"({"category":"WEAPON","weapon":{"damage":"1d6","damageType":"BLUDGEONING"}})");
}

// Package A opens with a choice, followed by a fixed item and 4 gold; B is gold alone. The
// choice's position, 0, ends the key "equipment/class/0" that its select is found by.
rules::ContentEntry packagedFighter() {
  return entryOf("CLASS", "fighter-id", "Fighter", R"({"hitDie":10,"startingPackages":[
      {"label":"A","items":[{"choose":["longsword","mace"]},{"item":"chain-mail"}],"gold":4},
      {"label":"B","gold":155}]})", "SRD_5_2");
}

rules::ContentLibrary gearLibrary() {
  return rules::ContentLibrary({packagedFighter(), sageEntry(), itemEntry("quarterstaff-id", "Quarterstaff"),
                                itemEntry("robe-id", "Robe"), chainMail(), leather(), shieldEntry(), ringEntry(),
                                longswordEntry(), maceEntry()});
}

// The flags are positional: `carriedOf("ring-id", false, true)` is attuned but not worn.
rules::CarriedItem carriedOf(const std::string& itemId, bool equipped = false, bool attuned = false) {
  return rules::CarriedItem({.itemId = itemId, .equipped = equipped, .attuned = attuned});
}

// Overwrites the classes, background and items of `fields`; anything else set there, such as
// typed-in armor or the shield flag, is kept.
rules::CharacterBuild gearBuild(std::vector<rules::CarriedItem> items, rules::CharacterBuild::Fields fields = {}) {
  fields.classes = {rules::ClassLevel({.classId = "fighter-id"})};
  fields.backgroundId = "sage-id";
  fields.items = std::move(items);
  return rules::CharacterBuild(std::move(fields));
}

// One flag per item in the build's order, so comparing the result also checks how many items there
// are.
std::vector<bool> wornOf(const rules::CharacterBuild& build) {
  std::vector<bool> worn;
  for (const rules::CarriedItem& item : build.items()) worn.push_back(item.equipped());
  return worn;
}

TEST(CarriedItems, PuttingOnKeepsOneBodyArmorAndOneShield) {
  const rules::ContentLibrary library = gearLibrary();
  // Only the chain mail starts out worn. Each case begins from this same build, as `withItem`
  // returns a new one.
  const rules::CharacterBuild build =
      gearBuild({carriedOf("chain-id", true), carriedOf("leather-id"), carriedOf("shield-id"), carriedOf("ring-id")});
  struct Case {
    std::size_t index;
    rules::CarriedItem changed;
    std::vector<bool> worn;
  };
  const std::vector<Case> cases{
      {1, carriedOf("leather-id", true), {false, true, false, false}},       // second body armor
      {2, carriedOf("shield-id", true), {true, false, true, false}},         // a shield leaves armor on
      {3, carriedOf("ring-id", true), {true, false, false, true}},           // takes nothing off
      {0, build.items()[0].copyWith({.bonus = 1, .quantity = 2}), {true, false, false, false}},
  };
  // In the first case the flags go from {true, false, false, false} to {false, true, false,
  // false}: the leather goes on and the chain mail comes off. The index is printed to identify a
  // failing case.
  for (const Case& c : cases) EXPECT_EQ(wornOf(withItem(build, library, c.index, c.changed)), c.worn) << c.index;
  // Adding always appends; a second armor while one is worn goes on unworn, the first shield is worn at once.
  const rules::CharacterBuild added =
      withNewItem(withNewItem(withNewItem(build, library, leather()), library, leather()), library, shieldEntry());
  // The additions land at indexes 4, 5 and 6. Both leathers stay off because the chain mail is
  // worn; the new shield goes on although index 2 already carries one, since that one is not worn.
  EXPECT_EQ(wornOf(added), (std::vector<bool>{true, false, false, false, false, false, true}));
}

TEST(CarriedItems, AttunedCountsOnlyItemsThatNeedIt) {
  const rules::ContentLibrary library = gearLibrary();
  // All three items are attuned, but the longsword needs no attunement and "gone-id" has no entry
  // in the library, which leaves the ring.
  EXPECT_EQ(attuned(gearBuild({carriedOf("ring-id", false, true), carriedOf("longsword-id", false, true),
                               carriedOf("gone-id", false, true)}),
                    library),
            1);
}

TEST(CarriedItems, TypedArmorAndTheShieldFlagFindTheirItems) {
  const rules::ContentLibrary library = gearLibrary();
  const rules::Armor unnamed({.name = "", .category = rules::ArmorCategory::heavy, .base = 16});
  EXPECT_EQ(typedArmorText(unnamed),
            QStringLiteral("Typed-in armor: unnamed (Heavy, AC 16). It is worn while no armor item is."));
  // An empty name matches no item, even though the library has heavy armor with the same base of
  // 16.
  EXPECT_EQ(typedArmorItem(library, unnamed), std::nullopt);
  // Only a name is given: trimmed and compared without case it equals "Chain Mail", and the item's
  // id is returned.
  EXPECT_EQ(typedArmorItem(library, rules::Armor({.name = "  chain MAIL "})), std::optional<std::string>("chain-id"));
  EXPECT_EQ(shieldItem(library), std::optional<std::string>("shield-id"));
}

TEST(CarriedItems, RenamingToTheEntrysOwnNameClearsTheCustomName) {
  rules::SheetItem item{.carried = carriedOf("longsword-id").copyWith({.name = std::string("Oathkeeper")}),
                        .name = "Oathkeeper",
                        .entry = longswordEntry()};
  EXPECT_EQ(renamedItem(item, QStringLiteral("Oathkeeper")), std::nullopt);
  // The arrow reaches into the returned item, so this `nullopt` means a cleared custom name. In
  // the check above it means that there is no change to store at all.
  EXPECT_EQ(renamedItem(item, QStringLiteral(" Longsword "))->name(), std::nullopt);
  EXPECT_EQ(renamedItem(item, QStringLiteral("Dawn"))->name(), std::optional<std::string>("Dawn"));
}

// A step whose owner keeps each change and derives the sheet again, as the wizard does.
struct EquipmentHarness {
  explicit EquipmentHarness(rules::CharacterBuild build) : library(gearLibrary()), stored(std::move(build)) {
    step = new EquipmentStep(options());
    shown = std::make_unique<BuilderViewWindow>(step, QSize{800, 1100});
  }

  // Reads the current `stored` on every call, so build and sheet always belong together. The
  // callbacks capture `this`, so the harness must stay in place while the page lives.
  EquipmentStepOptions options() {
    return {.build = stored,
            .sheet = rules::deriveSheet(stored, library),
            .library = library,
            .onUpdate =
                [this](rules::CharacterBuild changed) {
                  // Must come before `rebuild`, because `options()` reads `stored`.
                  stored = changed;
                  ++changes;
                  step->rebuild(options());
                  // Widgets released with `deleteLater` would otherwise linger until the event
                  // loop runs, and a lookup by name could find the old one. Pointers fetched
                  // before a change may therefore dangle after it.
                  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                },
            .onAddItem = [this] { ++addItems; }};
  }

  rules::ContentLibrary library;
  rules::CharacterBuild stored;
  EquipmentStep* step = nullptr;
  // Declared after the library and the build, so the window is destroyed while the state used by
  // the callbacks still exists.
  std::unique_ptr<BuilderViewWindow> shown;
  int changes = 0;
  int addItems = 0;
};

TEST(EquipmentStep, PackagesOfBothSourcesPickAndChooseTheirItems) {
  EquipmentHarness harness(gearBuild({}));
  QStringList headings;
  for (QLabel* label : harness.step->findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("From your"))) headings << label->text();
  }
  // Comparing the whole list also fixes the order, class before background, and rules out a
  // repeated heading.
  EXPECT_EQ(headings, (QStringList{"From your class: Fighter", "From your background: Sage"}));
  harness.shown->keyed<BrindlePress>(QStringLiteral("card-equipment/class-A"))->press();
  EXPECT_EQ(harness.stored.gold(), 4);
  auto* choice = harness.shown->keyed<BrindleSelect>(QStringLiteral("equipment/class/0"));
  ASSERT_NE(choice, nullptr);
  harness.shown->snapshot(QStringLiteral("equipment-packages"));
  // The card is looked up anew because the first press rebuilt the page. Pressing the picked
  // package again unpicks it: its 4 gold go back to 0 and its choice disappears.
  harness.shown->keyed<BrindlePress>(QStringLiteral("card-equipment/class-A"))->press();  // cleared again
  EXPECT_EQ(harness.stored.gold(), 0);
  EXPECT_EQ(harness.shown->keyed(QStringLiteral("equipment/class/0")), nullptr);
}

TEST(EquipmentStep, CarriedTilesCountAttunementAndChangeTheirItem) {
  EquipmentHarness harness(gearBuild({carriedOf("chain-id", true), carriedOf("ring-id", false, true),
                                      carriedOf("ring-id", false, true), carriedOf("ring-id", false, true),
                                      carriedOf("ring-id"), carriedOf("longsword-id")}));
  auto* count = harness.shown->keyed<QLabel>(QStringLiteral("attuned-count"));
  EXPECT_EQ(count->text(), QStringLiteral("Attuned to 3 of 3"));
  harness.shown->snapshot(QStringLiteral("equipment-carried"));
  // Tiles of the same item share an object name, so this finds all four rings; the last is the one
  // not yet attuned.
  const QList<BrindleToggle*> rings = harness.step->findChildren<BrindleToggle*>(QStringLiteral("attuned-ring-id"));
  ASSERT_EQ(rings.size(), 4);
  // Going past the limit is allowed: the fourth attunement is stored, and the count only turns to
  // the error color.
  rings[3]->press();
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("attuned-count"))->text(), QStringLiteral("Attuned to 4 of 3"));
  EXPECT_EQ(harness.shown->keyed<QLabel>(QStringLiteral("attuned-count"))->palette().color(QPalette::WindowText),
            palette::error);
  // The weapon has no worn switch; the armor does, and raising its quantity changes only that.
  EXPECT_EQ(harness.shown->keyed(QStringLiteral("equipped-longsword-id")), nullptr);
  // The first stepper belongs to the first tile, the chain mail, whose quantity goes from 1 to 2.
  NumberStepper* quantity = harness.step->findChildren<NumberStepper*>().front();
  quantity->raiseButton()->press();
  EXPECT_EQ(harness.stored.items()[0].quantity(), 2);
  EXPECT_TRUE(harness.stored.items()[0].equipped());
  harness.shown->keyed<BrindleButton>(QStringLiteral("add-item"))->press();
  EXPECT_EQ(harness.addItems, 1);
}

TEST(EquipmentStep, LegacyRowsSwapOrRemoveAndGoldIsCapped) {
  rules::CharacterBuild::Fields fields;
  fields.armor = rules::Armor({.name = "", .category = rules::ArmorCategory::heavy, .base = 16});
  fields.shield = true;
  EquipmentHarness harness(gearBuild({carriedOf("leather-id", true)}, fields));
  QWidget* armor = harness.shown->keyed(QStringLiteral("legacy-armor"));
  ASSERT_NE(armor, nullptr);
  EXPECT_EQ(armor->findChild<QLabel*>(QStringLiteral("legacy-text"))->text(),
            QStringLiteral("Typed-in armor: unnamed (Heavy, AC 16). It is worn while no armor item is."));
  // Swapping needs a library item of the same name, which unnamed armor cannot have, so removing
  // is the only offer.
  EXPECT_EQ(armor->findChild<QWidget*>(QStringLiteral("legacy-swap")), nullptr);
  EXPECT_NE(armor->findChild<QWidget*>(QStringLiteral("legacy-remove")), nullptr);
  harness.shown->snapshot(QStringLiteral("equipment-legacy-gold"));
  harness.shown->keyed(QStringLiteral("legacy-shield"))->findChild<BrindleButton*>(QStringLiteral("legacy-swap"))->press();
  EXPECT_FALSE(harness.stored.shield());
  // The swap clears the flag and appends a shield item that is worn at once; the leather stays on,
  // as a shield does not displace body armor.
  EXPECT_EQ(wornOf(harness.stored), (std::vector<bool>{true, true}));
  EXPECT_EQ(harness.stored.items()[1].itemId(), "shield-id");
  harness.shown->keyed(QStringLiteral("legacy-armor"))->findChild<BrindleButton*>(QStringLiteral("legacy-remove"))->press();
  EXPECT_FALSE(harness.stored.armor().has_value());
  // Removing typed-in armor converts nothing, so the count stays at the leather and the swapped
  // shield.
  EXPECT_EQ(harness.stored.items().size(), 2u);

  QLineEdit* gold = harness.step->goldField()->lineEdit();
  // Twenty nines exceed even an unsigned 64-bit integer, so the field must cap the text at
  // 10000000 rather than overflow. The pointer to the line edit is used across the resulting
  // updates, which requires `rebuild` to keep the gold field.
  QTest::keyClicks(gold, QStringLiteral("99999999999999999999"));
  EXPECT_EQ(harness.stored.gold(), 10000000);
  gold->selectAll();
  QTest::keyClick(gold, Qt::Key_Backspace);
  // An emptied field counts as 0 gold.
  EXPECT_EQ(harness.stored.gold(), 0);
}

// The item picker over a kit window, with a create action that records what it was asked for.
struct ItemPickerHarness {
  ItemPickerHarness() : view(new QWidget), shown(view) {
    const rules::ContentLibrary library = gearLibrary();
    // Copies the entries, since the pointers refer to a library that ends with this constructor.
    for (const rules::ContentEntry* entry : library.ofKind(rules::ContentKind::item)) items.push_back(*entry);
  }

  void open() {
    ItemPickerOptions options{.items = items, .onCreate = [this](std::optional<rules::ItemCategory> category)
                                                  -> QCoro::Task<std::optional<rules::ContentEntry>> {
                                asked.push_back(category);
                                // Thrown inside the coroutine, so the exception surfaces where the
                                // returned task is awaited.
                                if (fail) throw std::runtime_error("editor failed");
                                co_return gearEntry("new-id", "Fancy Hat", R"({"category":"GEAR"})");
                              }};
    // The lambda captures nothing and takes its state as parameters: those are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    platform::detach(
        [](ItemPickerHarness* self, ItemPickerOptions opened) -> QCoro::Task<> {
          self->result = co_await showItemPicker(self->view, std::move(opened));
          // Set after `result`, so a test that has waited for `closed` can read the result.
          self->closed = true;
        }(this, std::move(options)),
        "item picker", {});
    testing_support::waitUntil([&] { return dialog() != nullptr; });
  }
  // Null while no picker is open, so `names()` may be called only between `open()` and closing.
  ItemPickerDialog* dialog() { return shown.keyed<ItemPickerDialog>(QStringLiteral("item-picker")); }
  QStringList names() {
    QStringList out;
    for (const rules::ContentEntry* entry : dialog()->shown()) out << QString::fromStdString(entry->name());
    return out;
  }
  // `key` is a category as written in the entries' data, or "ALL" for no category.
  void chip(const char* key) {
    shown.keyed<BrindleChip>(QStringLiteral("item-category-") + QLatin1String(key))->press();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<rules::ContentEntry> items;
  QWidget* view;
  BuilderViewWindow shown;
  std::vector<std::optional<rules::ItemCategory>> asked;
  // Read each time an item is created, so a test can switch it while the dialog stays open.
  bool fail = false;
  std::optional<rules::ContentEntry> result;
  bool closed = false;
};

TEST(ItemPicker, SearchesNameAndSummaryWithinTheChosenCategory) {
  ItemPickerHarness harness;
  harness.open();
  // The leading space and the capitals must not matter to the search.
  QTest::keyClicks(harness.shown.keyed<QLineEdit>(QStringLiteral("item-search")), QStringLiteral(" SLASHING"));
  EXPECT_EQ(harness.names(), (QStringList{"Longsword"}));
  harness.chip("ARMOR");
  // Search and category apply together: the longsword matches the text but is no armor.
  EXPECT_TRUE(harness.names().isEmpty());
  harness.shown.keyed<QLineEdit>(QStringLiteral("item-search"))->clear();
  QTest::keyClicks(harness.shown.keyed<QLineEdit>(QStringLiteral("item-search")), QStringLiteral("a"));
  // The shield is missing because SHIELD is a category of its own, apart from ARMOR.
  EXPECT_EQ(harness.names(), (QStringList{"Chain Mail", "Leather Armor"}));
  harness.shown.snapshot(QStringLiteral("item-picker-armor"));
  harness.shown.keyed<BrindleListRow>(QStringLiteral("pick-item-chain-mail"))->press();
  testing_support::waitUntil([&] { return harness.closed; });
  EXPECT_EQ(harness.result->id(), "chain-id");
}

TEST(ItemPicker, CreatePassesTheCategoryAndSurvivesAFailingEditor) {
  ItemPickerHarness harness;
  harness.fail = true;
  harness.open();
  harness.chip("ARMOR");
  harness.shown.keyed<BrindleListRow>(QStringLiteral("create-custom-item"))->press();
  // The failure shows up as a toast on the dialog, which stays open and stops being busy so that
  // creating can be tried again.
  testing_support::waitUntil([&] { return BrindleToast::current(harness.dialog()) != nullptr; });
  ASSERT_EQ(harness.asked.size(), 1u);
  EXPECT_EQ(harness.asked[0], rules::ItemCategory::armor);
  EXPECT_FALSE(harness.dialog()->isBusy());
  EXPECT_FALSE(harness.closed);
  harness.fail = false;
  harness.chip("ALL");
  auto* create = harness.shown.keyed<BrindleListRow>(QStringLiteral("create-custom-item"));
  EXPECT_TRUE(create->isEnabledPress());
  create->press();
  testing_support::waitUntil([&] { return harness.closed; });
  // With "ALL" chosen the editor is asked without a category, whereas the first attempt passed
  // armor.
  EXPECT_EQ(harness.asked.back(), std::nullopt);
  // The created entry becomes the picker's result directly, although it was never among the listed
  // items.
  EXPECT_EQ(harness.result->name(), "Fancy Hat");
}

}  // namespace
}  // namespace app::characters
