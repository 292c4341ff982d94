// The quick bars' content: a character's items from its sheet, the slot texts of its spell sections, the
// wild shape chip, a monster's bar, and the sheet cache that keeps derivations to real changes.
#include "vtt_app/scenes/table/character_quick_bar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "vtt_app/characters/sheet/active_band.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/wild_shape_chip.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app {
namespace {

using rules::sheet_test::entryOf;
using rules::sheet_test::resourceOf;
using rules::sheet_test::spellOf;

// The roll text is pasted in as it stands, so it must be a complete JSON value; a null roll leaves
// the key out, and level 1 alone gives {"school":"EVOCATION","level":1}.
std::string barSpellData(int level, const char* roll = nullptr) {
  std::string data = R"({"school":"EVOCATION","level":)" + std::to_string(level);
  if (roll) data += std::string(R"(,"roll":)") + roll;
  return data + "}";
}

// Looks through every section of every group, so a test need not know where an item is placed. The
// result points into the given items and is valid only while they live: keep them in a local
// variable, never pass a temporary. Null when no item has the id.
const QuickItem* barItem(const CharacterQuickItems& items, const QString& id) {
  for (const auto& [group, sections] : items) {
    for (const QuickItemSection& section : sections) {
      for (const QuickItem& item : section.items) {
        if (item.id == id) return &item;
      }
    }
  }
  return nullptr;
}

// The character carries no build, because `characterQuickItems` takes the sheet separately; what
// varies between tests is the uses, which by default have nothing spent.
Character barCharacter(rules::CharacterUses uses = {}) {
  return Character{.id = "c-sage", .ownerId = "u1", .name = "Sage",
                   .uses = std::make_shared<const rules::CharacterUses>(std::move(uses))};
}

TEST(QuickSlotTexts, TagAndSpokenTextByKindOfSlot) {
  struct Case {
    rules::QuickPips pips;
    int sectionLevel;
    std::optional<QString> tag;
    QString spoken;
  };
  // Each row's pips read as slot level, total, spent, pact. What is left is total less spent: {2,
  // 3, 1} leaves 2 of 3, while {1, 2, 5} would give -3 and is held at 0. The first row has level 3
  // slots in a level 1 section and still says "Pact": the pact wording wins over the level tag.
  for (const Case& c : std::vector<Case>{
           {{3, 2, 1, true}, 1, QStringLiteral("Pact"), QStringLiteral("1 of 2 pact slots left")},
           {{3, 2, 1, false}, 2, QStringLiteral("3rd"), QStringLiteral("1 of 2 3rd-level slots left")},
           {{2, 3, 1, false}, 2, std::nullopt, QStringLiteral("2 of 3 slots left")},
           {{1, 2, 5, false}, 1, std::nullopt, QStringLiteral("0 of 2 slots left")},  // kept within 0 … total
       }) {
    const auto [tag, spoken] = quickSlotTexts(c.pips, c.sectionLevel);
    EXPECT_EQ(tag, c.tag) << spoken.toStdString();
    EXPECT_EQ(spoken, c.spoken);
  }
}

TEST(CharacterQuickItems, CantripDetailsSpellsAndTheirSlotsAndAPactSection) {
  rules::CharacterSheet::Fields fields;
  fields.level = 5;
  // The first number is the count of pact slots, which the pips below show as their total of 2.
  fields.pactMagic = rules::PactMagic{2, 3};
  // One spell for each path: a cantrip with an attack roll and damage, a cantrip with a save, and
  // a levelled spell without a roll, which must still become an item.
  fields.spells = {spellOf("Ray", barSpellData(0, R"({"kind":"RANGED_ATTACK","damage":[{"expression":"1d10"}]})")),
                   spellOf("Spray", barSpellData(0, R"({"kind":"SAVE","save":"CON"})")),
                   spellOf("Hex", barSpellData(1))};
  const rules::CharacterSheet sheet(fields);
  const CharacterQuickItems items =
      characterQuickItems(sheet, barCharacter(rules::CharacterUses().copyWith({.pactSlots = 1})), {});

  const QuickItem* ray = barItem(items, QStringLiteral("spell-ray"));
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->hint, QStringLiteral("Cast Ray"));
  EXPECT_EQ(ray->damages.size(), 1u);
  // The damage has an expression and nothing else, so its option must come without a label.
  EXPECT_FALSE(ray->damages[0].label.has_value());
  const QuickItem* spray = barItem(items, QStringLiteral("spell-spray"));
  ASSERT_NE(spray, nullptr);
  ASSERT_TRUE(spray->detail.has_value());
  // Only the prefix is checked, so this holds for a number as well as for the dash shown when
  // there is no save DC; the exact texts are covered by the `CantripDetail` test.
  EXPECT_TRUE(spray->detail->startsWith(QStringLiteral("DC "))) << spray->detail->toStdString();

  // The levelled spell's section carries the pact slots: tag, pips and spoken text.
  const QuickItemSection* hexSection = nullptr;
  // The section is found through the spell it holds, not by its position, so the order of groups
  // and sections may change without breaking the test. The pointer kept is into `items`.
  for (const auto& [group, sections] : items) {
    for (const QuickItemSection& section : sections) {
      for (const QuickItem& item : section.items) {
        if (item.id == QStringLiteral("spell-hex")) hexSection = &section;
      }
    }
  }
  ASSERT_NE(hexSection, nullptr);
  EXPECT_EQ(hexSection->pipLabel, QStringLiteral("Pact"));
  EXPECT_EQ(hexSection->pipHint, QStringLiteral("1 of 2 pact slots left"));
  EXPECT_EQ(hexSection->pips, (QuickUses{.total = 2, .spent = 1}));

  // All pact slots spent: not usable, with the pact wording.
  const CharacterQuickItems spent =
      characterQuickItems(sheet, barCharacter(rules::CharacterUses().copyWith({.pactSlots = 2})), {});
  // A spell without slots stays in the list and is marked unusable with a reason, rather than
  // being left out.
  const QuickItem* hex = barItem(spent, QStringLiteral("spell-hex"));
  ASSERT_NE(hex, nullptr);
  EXPECT_FALSE(hex->usable);
  EXPECT_EQ(hex->unusableReason, QStringLiteral("No pact slots left"));
}

TEST(CantripDetail, AttackBonusOrSaveDcWithADashWithoutOne) {
  // Takes the attack bonus and the save DC apart from the kind, so that the cases can show the
  // kind deciding which of the two is read.
  const auto rollOf = [](rules::SpellRollKind kind, std::optional<int> attack, std::optional<int> dc) {
    rules::SheetSpellRoll roll;
    roll.kind = kind;
    roll.attackBonus = attack;
    roll.saveDc = dc;
    return roll;
  };
  EXPECT_EQ(cantripDetail(rollOf(rules::SpellRollKind::save, std::nullopt, 13)), QStringLiteral("DC 13"));
  // A save without a DC still gets a text, but an attack without a bonus gets no detail at all, as
  // the last case shows.
  EXPECT_EQ(cantripDetail(rollOf(rules::SpellRollKind::save, std::nullopt, std::nullopt)), QStringLiteral("DC \u2014"));
  EXPECT_EQ(cantripDetail(rollOf(rules::SpellRollKind::rangedAttack, 4, std::nullopt)), QStringLiteral("+4"));
  EXPECT_EQ(cantripDetail(rollOf(rules::SpellRollKind::meleeAttack, std::nullopt, std::nullopt)), std::nullopt);
}

TEST(CharacterQuickItems, AResourceSpendsOneKeepsTheListOpenAndGivesOneBackOnRightClick) {
  rules::CharacterSheet::Fields fields;
  fields.resources = {resourceOf("ki", "Ki", 3)};
  const rules::CharacterSheet sheet(fields);
  // Declared before the actions because the save callback holds it by reference.
  std::vector<rules::CharacterUses> saved;
  // The callback never suspends, so its record is in `saved` as soon as the item's handler returns
  // and no event loop has to run before the checks.
  CharacterBarActions actions{.saveState = [&](Character character) -> QCoro::Task<> {
    saved.push_back(*character.uses);
    co_return;
  }};
  const CharacterQuickItems items = characterQuickItems(sheet, barCharacter(rules::CharacterUses().withResource("ki", 1)), actions);
  const QuickItem* ki = barItem(items, QStringLiteral("resource-ki"));
  ASSERT_NE(ki, nullptr);
  // One of three is spent, which leaves 3 - 1 = 2.
  EXPECT_EQ(ki->uses, (QuickUses{.total = 3, .spent = 1}));
  EXPECT_EQ(ki->uses->left(), 2);
  EXPECT_EQ(ki->hint, QStringLiteral("Use Ki (right-click to get one back)"));
  EXPECT_FALSE(ki->closesOnUse);
  // Both handlers work from the character the item was built with, not from each other's result:
  // starting at 1 spent, the use saves 2 and the right click saves 0, not 1. A further change
  // needs items built from the saved character.
  ki->onUse();
  // The right click handler exists only while something is spent, so it has to be tested before it
  // is called.
  ASSERT_TRUE(ki->onSecondary);
  ki->onSecondary();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].resource("ki"), 2);
  EXPECT_EQ(saved[1].resource("ki"), 0);

  const CharacterQuickItems fresh = characterQuickItems(sheet, barCharacter(), actions);
  EXPECT_FALSE(barItem(fresh, QStringLiteral("resource-ki"))->onSecondary) << "nothing spent: nothing to give back";
  // All 3 of 3 are spent: the item stays, but cannot be used.
  const CharacterQuickItems empty = characterQuickItems(sheet, barCharacter(rules::CharacterUses().withResource("ki", 3)), actions);
  const QuickItem* none = barItem(empty, QStringLiteral("resource-ki"));
  EXPECT_FALSE(none->usable);
  EXPECT_EQ(none->unusableReason, QStringLiteral("No Ki left"));
}

// The id and name can be changed while the data stays the same, so a second form made with this,
// such as the owl, has the same challenge rating and type.
rules::ContentEntry barWolf(const char* id = "wolf", const char* name = "Wolf") {
  return entryOf("MONSTER", id, name, R"({"type":"Beast","challengeRating":"1/4","speeds":{"walk":40}})");
}

TEST(WildShapeChip, RevertInAFormAndTheChooserWithItsUsesOtherwise) {
  testing_support::EventDrain drain;
  // Having a form is enough to turn the chip into the revert button; no list of forms or uses is
  // needed.
  WildShapeChip inForm({.form = "Wolf"});
  EXPECT_EQ(inForm.chip()->label(), QStringLiteral("Revert"));
  EXPECT_EQ(inForm.chip()->semantics()->label, QStringLiteral("Revert from the Wolf"));
  EXPECT_EQ(inForm.chip()->toolTip(), QStringLiteral("Revert from the Wolf to your own shape"));
  EXPECT_FALSE(inForm.chip()->showsIndicator());
  // Reverting opens no list, so the chip reports no expanded state at all, rather than a collapsed
  // one.
  EXPECT_FALSE(inForm.chip()->semantics()->expanded.has_value());

  std::vector<std::string> chosen;
  // The middle form has an id but no entry, as when the library lacks it. Three forms therefore
  // give two items, with the owl moving up to index 1.
  WildShapeChip chooser({.forms = {{barWolf(), "wolf"}, {std::nullopt, "gone"}, {barWolf("owl", "Owl"), "owl"}},
                         .usesLeft = 2,
                         .onChoose = [&](const std::string& id) { chosen.push_back(id); }});
  EXPECT_EQ(chooser.chip()->label(), QStringLiteral("Wild Shape"));
  EXPECT_EQ(chooser.chip()->semantics()->label, QStringLiteral("Wild Shape, 2 uses left, opens a list"));
  EXPECT_EQ(wildShapeSpoken(1), QStringLiteral("Wild Shape, 1 use left, opens a list"));
  // An unknown number of uses leaves the count out of the spoken text; it is not read as zero.
  EXPECT_EQ(wildShapeSpoken(std::nullopt), QStringLiteral("Wild Shape, opens a list"));
  const QuickItemGroup group = chooser.group();
  ASSERT_EQ(group.count(), 2) << "a form the library lacks is left out";
  const QuickItem& wolf = group.sections()[0].items[0];
  EXPECT_EQ(wolf.id, QStringLiteral("wild-shape-form-wolf"));
  EXPECT_EQ(wolf.detail, QStringLiteral("CR 1/4"));
  EXPECT_EQ(wolf.hint, QStringLiteral("Take the form of a Wolf"));
  // The article follows the name: "a Wolf" but "an Owl".
  EXPECT_EQ(group.sections()[0].items[1].hint, QStringLiteral("Take the form of an Owl"));
  // Choosing hands on the form's own id, "wolf", not the longer item id "wild-shape-form-wolf".
  wolf.onUse();
  EXPECT_EQ(chosen, std::vector<std::string>{"wolf"});

  WildShapeChip spent({.forms = {{barWolf(), "wolf"}}, .usesLeft = 0});
  // The group is kept in a local variable because `none` refers to an item inside it.
  const QuickItemGroup spentGroup = spent.group();
  const QuickItem& none = spentGroup.sections()[0].items[0];
  EXPECT_FALSE(none.usable);
  EXPECT_EQ(none.unusableReason, QStringLiteral("No uses left. A short rest gives one back."));
}

TEST(MonsterQuickBar, ActionsBecomeItemsAndOnlyTraitsAndReactionsGiveNoBar) {
  testing_support::EventDrain drain;
  const tabletop::TokenModel token("t-ogre", "", tabletop::WorldPoint(0, 0));
  // Three kinds of action: an attack with readable dice, an action with only a text, and an attack
  // whose dice "2x" cannot be read.
  const rules::ContentEntry ogre = entryOf("MONSTER", "ogre", "Ogre", R"({"type":"Giant",
      "actions":[{"name":"Club","description":"Smash.","attack":{"kind":"MELEE","bonus":6,
                  "damage":[{"parts":[{"expression":"2d8+4","damageType":"BLUDGEONING"}]}]}},
                 {"name":"Roar","description":"Loud."},
                 {"name":"Bad","attack":{"kind":"MELEE","bonus":1,"damage":[{"parts":[{"expression":"2x"}]}]}}]})");
  // Declared before the bar, so it is destroyed after it: the bar gets only a pointer and listens
  // to it for turn changes.
  platform::ObservableValue<std::optional<std::string>> turn{std::nullopt};
  std::unique_ptr<MonsterQuickBar> bar(MonsterQuickBar::make({.token = token, .entry = ogre, .turnToken = &turn}));
  ASSERT_NE(bar, nullptr);
  // The name comes from the token's id, not from the monster's "ogre", so two tokens of one
  // monster get different names.
  EXPECT_EQ(bar->objectName(), QStringLiteral("quick-bar-t-ogre"));
  ASSERT_EQ(bar->groups().size(), 1u);
  const std::vector<QuickItem>& items = bar->groups()[0].sections()[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].hint, QStringLiteral("Roll a Club attack"));
  EXPECT_EQ(items[0].detail, QStringLiteral("+6"));
  EXPECT_EQ(items[0].description.kind, QStringLiteral("Action"));
  // Without an attack there is nothing to roll, so the item offers its text and opens the card
  // instead.
  EXPECT_EQ(items[1].hint, QStringLiteral("Read Roar"));
  EXPECT_TRUE(items[1].opensCard);
  EXPECT_TRUE(items[2].damages.empty()) << "dice that cannot be read offer no damage";
  EXPECT_FALSE(bar->groups()[0].now());
  // Copied before the turn changes, because the change rebuilds the groups and `items` refers into
  // the old ones; after it the groups must be asked for again.
  const QString club = items[0].id;
  turn.set("t-ogre");
  EXPECT_TRUE(bar->groups()[0].now()) << "on its turn its actions are the group to use now";
  EXPECT_EQ(bar->groups()[0].sections()[0].items[0].id, club);

  const rules::ContentEntry lurker =
      entryOf("MONSTER", "lurker", "Lurker", R"({"traits":[{"name":"Hide"}],"reactions":[{"name":"Dodge"}]})");
  EXPECT_EQ(MonsterQuickBar::make({.token = token, .entry = lurker}), nullptr);
}

TEST(QuickBarSheets, DerivesAgainOnlyForANewBuildLibraryStatesOrForm) {
  using namespace rules::walk_fixtures;
  const rules::ContentLibrary library({classOf("fig", "Fighter", R"("hitDie":10)")});
  auto build = std::make_shared<const rules::CharacterBuild>(buildOf(R"({"classes":[{"classId":"fig","level":1}]})"));
  QuickBarSheets sheets;
  const std::set<std::string, std::less<>> none;
  // The first call derives and the second, with the same inputs, must reuse the sheet. From here
  // each step changes one input and expects the count to rise by exactly one.
  sheets.sheetOf(build, library, library, none, std::nullopt);
  sheets.sheetOf(build, library, library, none, std::nullopt);
  EXPECT_EQ(sheets.derivations(), 1);
  sheets.sheetOf(build, library, library, {"rage"}, std::nullopt);
  EXPECT_EQ(sheets.derivations(), 2);
  sheets.sheetOf(build, library, library, {"rage"}, "wolf");
  EXPECT_EQ(sheets.derivations(), 3);
  // This library has the same content as the first but is made separately, and that alone counts
  // as a change: equal content is not enough to reuse a sheet.
  const rules::ContentLibrary other({classOf("fig", "Fighter", R"("hitDie":10)")});
  sheets.sheetOf(build, other, other, {"rage"}, "wolf");
  EXPECT_EQ(sheets.derivations(), 4);
  // An equal build in new storage is a new build.
  auto copy = std::make_shared<const rules::CharacterBuild>(*build);
  sheets.sheetOf(copy, other, other, {"rage"}, "wolf");
  EXPECT_EQ(sheets.derivations(), 5);
  // The cache holds builds weakly, so this lets the first build go. The sheet of the copy must
  // survive that, and the count stays at 5.
  build.reset();
  sheets.sheetOf(copy, other, other, {"rage"}, "wolf");
  EXPECT_EQ(sheets.derivations(), 5);
}

TEST(CharacterQuickBar, NoBarWithoutTheCharacterOrTheLibraryAndTheSameItemsAcrossTurns) {
  testing_support::EventDrain drain;
  using namespace rules::walk_fixtures;
  CampaignTokenLink link({.isGm = true, .ownUserId = "gm"});
  platform::ObservableValue<std::optional<std::string>> turn{std::nullopt};
  QuickBarSheets sheets;
  // Neither the library nor the character is there yet; the next attempt has the library only.
  // Both must give no bar.
  EXPECT_EQ(CharacterQuickBar::make({.link = link, .characterId = "c-hero", .turnCharacter = &turn, .sheets = &sheets}),
            nullptr);
  link.useLibrary(rules::ContentLibrary({classOf("fig", "Fighter", R"("hitDie":10)")}));
  EXPECT_EQ(CharacterQuickBar::make({.link = link, .characterId = "c-hero", .turnCharacter = &turn, .sheets = &sheets}),
            nullptr);
  link.showCharacters({Character{
      .id = "c-hero", .ownerId = "u1", .name = "Hero",
      .build = std::make_shared<const rules::CharacterBuild>(buildOf(R"({"classes":[{"classId":"fig","level":1}]})"))}});
  std::unique_ptr<CharacterQuickBar> bar(
      CharacterQuickBar::make({.link = link, .characterId = "c-hero", .turnCharacter = &turn, .sheets = &sheets}));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), QStringLiteral("quick-bar-c-hero"));
  ASSERT_FALSE(bar->groups().empty());
  EXPECT_EQ(bar->groups()[0].label(), QStringLiteral("Attacks"));
  EXPECT_FALSE(bar->groups()[0].now());
  // A copy, not a reference: each turn change replaces the groups.
  const std::vector<QuickItemSection> before = bar->groups()[0].sections();
  turn.set("c-hero");
  EXPECT_TRUE(bar->groups()[0].now());
  turn.set("c-other");
  EXPECT_FALSE(bar->groups()[0].now());
  // One build when the bar is made and one for each of the two turn changes, 1 + 2 = 3.
  EXPECT_EQ(bar->groupBuilds(), 3);
  EXPECT_EQ(sheets.derivations(), 1) << "turn changes never derive";
  EXPECT_EQ(bar->groups()[0].sections()[0].items[0].id, before[0].items[0].id);
}

TEST(CharacterQuickBar, TheActiveRowShowsTheMarkedConditionAndClearsItOnlyWithATokenOnTheScene) {
  testing_support::EventDrain drain;
  using namespace rules::walk_fixtures;
  CampaignTokenLink link({.isGm = true, .ownUserId = "gm"});
  link.useLibrary(rules::ContentLibrary(
      {classOf("fig", "Fighter", R"("hitDie":10)"),
       entryOf("CONDITION", "poisoned", "Poisoned",
               R"({"effects":[{"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK","CHECK"]}]})")}));
  link.showCharacters({Character{
      .id = "c-hero", .ownerId = "u1", .name = "Hero",
      .build = std::make_shared<const rules::CharacterBuild>(buildOf(R"({"classes":[{"classId":"fig","level":1}]})"))}});
  std::vector<std::pair<std::string, std::string>> cleared;
  // Held by reference in `tokenOf`, so setting it later changes what the next bar is told.
  std::optional<std::string> token;
  const auto barWith = [&] {
    // Made without a turn value or a sheet cache; both pointers may be left null.
    return std::unique_ptr<CharacterQuickBar>(CharacterQuickBar::make(
        {.link = link,
         .characterId = "c-hero",
         .conditions = {tabletop::TokenCondition("poisoned")},
         .actions = {.clearCondition = [&](std::string id, std::string key) { cleared.emplace_back(id, key); },
                     .tokenOf = [&](const std::string&) { return token; }}}));
  };

  // Without a token of the character on the scene the chip has no end mark: Delete does nothing.
  std::unique_ptr<CharacterQuickBar> bar = barWith();
  ASSERT_NE(bar, nullptr);
  auto* row = qobject_cast<characters::ActiveRow*>(bar->activeRow());
  ASSERT_NE(row, nullptr) << "the compact row of the sheet's active band";
  EXPECT_EQ(row->objectName(), QStringLiteral("quick-active"));
  auto* chip = row->findChild<characters::ActiveChip*>(QStringLiteral("quick-active-condition-poisoned"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->item().kind, characters::ActiveKind::condition);
  QTest::keyClick(chip, Qt::Key_Delete);
  EXPECT_TRUE(cleared.empty());

  token = "t-hero";
  // The new bar replaces and deletes the old one, and `row` and `chip` go with it, so the chip has
  // to be looked up again before it is used.
  bar = barWith();
  chip = bar->activeRow()->findChild<characters::ActiveChip*>(QStringLiteral("quick-active-condition-poisoned"));
  ASSERT_NE(chip, nullptr);
  QTest::keyClick(chip, Qt::Key_Delete);
  // The callback gets the character's id and the condition's key, not the token's id, and just one
  // record shows that the earlier key press left nothing behind.
  EXPECT_EQ(cleared, (std::vector<std::pair<std::string, std::string>>{{"c-hero", "poisoned"}}));
}

}  // namespace
}  // namespace app
