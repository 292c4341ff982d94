#include "vtt_rules/sheet/quick_actions.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;
using sheet_test::resourceOf;
using sheet_test::spellOf;

std::string quickSpellData(int level, const char* roll = nullptr) {
  std::string data = R"({"school":"EVOCATION","level":)" + std::to_string(level);
  if (roll) data += std::string(R"(,"roll":)") + roll;
  return data + "}";
}

SheetAttack attackNamed(const std::string& name) {
  SheetAttack attack;
  attack.name = name;
  return attack;
}

CharacterSheet::Fields wizardFields() {
  CharacterSheet::Fields fields;
  fields.level = 5;
  fields.classes = {SheetClass{.entry = entryOf("CLASS", "wizard-id", "Wizard", R"({"primaryAbility":{},"skills":{}})"),
                               .subclass = std::nullopt,
                               .level = 5}};
  fields.spellSlots = {{1, 4}, {2, 2}};
  return fields;
}

std::vector<std::string> idsOf(const QuickSection& section) {
  std::vector<std::string> ids;
  for (const QuickAction& action : section.actions) ids.push_back(action.id());
  return ids;
}

TEST(QuickActions, AttacksCantripsSpellsAndResources) {
  CharacterSheet::Fields fields = wizardFields();
  fields.attacks = {attackNamed("Dagger"), attackNamed("Dagger"), attackNamed("Unarmed Strike")};
  fields.spells = {spellOf("Ray", quickSpellData(0, R"({"kind":"RANGED_ATTACK","damage":[{"expression":"1d10"}]})")),
                   spellOf("Spray", quickSpellData(0, R"({"kind":"SAVE","save":"CON"})")),
                   spellOf("Hand", quickSpellData(0)),
                   spellOf("Shield", quickSpellData(1)),
                   spellOf("Burn", quickSpellData(1)),
                   spellOf("Blur", quickSpellData(2)),
                   spellOf("Fireball", quickSpellData(3))};
  fields.spells[5].prepared = false;
  fields.resources = {resourceOf("arcane", "Arcane Recovery", 3), resourceOf("none", "None", 0)};
  const CharacterSheet sheet(fields);
  const QuickActions bar = QuickActions::of(
      sheet, CharacterUses::fromJson(base::Json::parse(R"({"spellSlots":{"1":2,"2":2},"resources":{"arcane":5}})")));
  ASSERT_EQ(bar.groups.size(), 3u);
  EXPECT_EQ(bar.groups[0].title, "Attacks");
  EXPECT_TRUE(bar.groups[0].primary);
  EXPECT_EQ(idsOf(bar.groups[0].sections[0]),
            (std::vector<std::string>{"attack-Dagger", "attack-Dagger-2", "attack-Unarmed Strike", "spell-ray"}));

  const QuickGroup& spells = bar.groups[1];
  EXPECT_EQ(spells.title, "Spells");
  EXPECT_FALSE(spells.primary);
  ASSERT_EQ(spells.sections.size(), 2u);  // Fireball cannot be cast at all, Blur is not prepared
  EXPECT_EQ(spells.sections[0].title, "Cantrips");
  EXPECT_EQ(idsOf(spells.sections[0]), (std::vector<std::string>{"spell-hand", "spell-spray"}));
  EXPECT_EQ(spells.sections[0].actions[0].as<QuickCantrip>()->roll, std::nullopt);
  EXPECT_EQ(spells.sections[0].actions[1].as<QuickCantrip>()->roll->kind, SpellRollKind::save);
  EXPECT_EQ(spells.sections[1].title, "1st level");
  EXPECT_EQ(spells.sections[1].level, 1);
  EXPECT_EQ(idsOf(spells.sections[1]), (std::vector<std::string>{"spell-burn", "spell-shield"}));
  EXPECT_EQ(spells.sections[1].pips, (QuickPips{1, 4, 2, false}));
  const QuickSpell& burn = *spells.sections[1].actions[0].as<QuickSpell>();
  EXPECT_EQ(burn.slots, (std::vector<CastSlot>{CastSlot{1, false, false}}));
  EXPECT_TRUE(spells.sections[1].actions[0].usable());

  const QuickGroup& resources = bar.groups[2];
  ASSERT_EQ(resources.sections[0].actions.size(), 1u);
  EXPECT_EQ(resources.sections[0].actions[0].id(), "resource-arcane");
  EXPECT_EQ(resources.sections[0].actions[0].as<QuickResource>()->spent, 3);
  EXPECT_FALSE(resources.sections[0].actions[0].usable());
}

TEST(QuickActions, SpentSlotsFormsAndFreeCasts) {
  CharacterSheet::Fields fields = wizardFields();
  fields.spells = {spellOf("Burn", quickSpellData(1))};
  const auto allSpent = CharacterUses::fromJson(base::Json::parse(R"({"spellSlots":{"1":4,"2":2}})"));
  const QuickAction burn = QuickActions::of(CharacterSheet(fields), allSpent).groups[0].sections[0].actions[0];
  EXPECT_TRUE(burn.as<QuickSpell>()->slots.empty());
  EXPECT_EQ(burn.as<QuickSpell>()->level, 1);
  EXPECT_EQ(burn.as<QuickSpell>()->spent, 4);
  EXPECT_FALSE(burn.usable());

  // A species spell is free; one picked through a feat only once no slot is left.
  SheetSpell species = spellOf("Darkness", quickSpellData(2), "Drow", std::nullopt);
  SheetSpell feat = spellOf("Misty Step", quickSpellData(2), "Fey Touched", std::nullopt);
  feat.known = KnownSpell({.spellId = feat.entry->id(), .prepared = true});
  EXPECT_TRUE(castsWithoutSlot(CharacterSheet(fields), species));
  EXPECT_TRUE(castsFree(CharacterSheet(fields), species, {CastSlot{2, false, false}}));
  EXPECT_FALSE(castsFree(CharacterSheet(fields), feat, {CastSlot{2, false, false}}));
  EXPECT_TRUE(castsFree(CharacterSheet(fields), feat, {}));
  EXPECT_FALSE(castsWithoutSlot(CharacterSheet(fields), spellOf("Granted", quickSpellData(1), "Wizard", std::nullopt)));
  fields.spells = {species};
  const QuickSpell& free =
      *QuickActions::of(CharacterSheet(fields), allSpent).groups[0].sections[0].actions[0].as<QuickSpell>();
  EXPECT_TRUE(free.free);
  EXPECT_EQ(free.level, std::nullopt);
  EXPECT_EQ(QuickActions::of(CharacterSheet(fields), allSpent).groups[0].sections[0].pips, std::nullopt);

  fields.form = SheetForm{entryOf("MONSTER", "m1", "Wolf", R"({"type":"Beast"})"), {}, {}};
  fields.attacks = {attackNamed("Bite")};
  fields.resources = {resourceOf("wild-shape", "Wild Shape", 2)};
  const QuickActions wolf = QuickActions::of(CharacterSheet(fields), CharacterUses());
  ASSERT_EQ(wolf.groups.size(), 2u);
  EXPECT_EQ(wolf.groups[0].title, "Attacks");
  EXPECT_EQ(wolf.groups[1].title, "Resources");
}

TEST(QuickActions, PactSlotsAndCasting) {
  CharacterSheet::Fields fields = wizardFields();
  fields.spellSlots = {};
  fields.pactMagic = PactMagic{2, 3};
  const SheetSpell hex = spellOf("Hex", quickSpellData(1));
  const CharacterUses oneSpent = CharacterUses().copyWith({.pactSlots = 1});
  const auto slots = castSlots(CharacterSheet(fields), oneSpent, hex);
  EXPECT_EQ(slots, (std::vector<CastSlot>{CastSlot{3, true, false}}));
  EXPECT_EQ(usesAfterCast(oneSpent, slots[0]).pactSlots(), 2);
  EXPECT_EQ(usesAfterCast(oneSpent, CastSlot{2, false, false}).slots(2), 1);
  EXPECT_EQ(usesAfterCast(oneSpent, CastSlot{2, false, true}), oneSpent);
  EXPECT_EQ(usesAfterCast(oneSpent, CastSlot{0, false, false}), oneSpent);
  EXPECT_TRUE(castSlots(CharacterSheet(fields), oneSpent, spellOf("Ray", quickSpellData(0))).empty());
  EXPECT_TRUE(castSlots(CharacterSheet(fields), oneSpent, spellOf("Wish", quickSpellData(9))).empty());
  fields.spellSlots = {{1, 2}, {3, 1}};
  EXPECT_EQ(castSlots(CharacterSheet(fields), oneSpent, hex),
            (std::vector<CastSlot>{{1, false, false}, {3, false, false}, {3, true, false}}));

  fields.spells = {hex};
  const auto bar = QuickActions::of(CharacterSheet(fields),
                                    CharacterUses().copyWith({.pactSlots = 2}).withSlots(1, 2).withSlots(3, 1));
  EXPECT_EQ(bar.groups[0].sections[0].pips, (QuickPips{1, 2, 2, false}));  // all spent: the lowest regular level
  fields.spellSlots = {};
  const auto pactOnly = QuickActions::of(CharacterSheet(fields), CharacterUses().copyWith({.pactSlots = 2}));
  EXPECT_EQ(pactOnly.groups[0].sections[0].pips, (QuickPips{3, 2, 2, true}));
}

TEST(QuickActions, MonsterBarsAndWords) {
  const ContentEntry dragon =
      entryOf("MONSTER", "d", "Dragon", R"({"type":"Dragon","actions":[{"name":"Bite"},{"name":"Claw"}],
      "reactions":[{"name":"Tail"}],"legendaryActions":[{"name":"Wing"}]})");
  const QuickActions bar = QuickActions::ofStatBlock(*dragon.parsedAs<MonsterData>());
  ASSERT_EQ(bar.groups.size(), 2u);
  EXPECT_EQ(bar.groups[0].title, "Actions");
  EXPECT_TRUE(bar.groups[0].primary);
  EXPECT_EQ(idsOf(bar.groups[0].sections[0]), (std::vector<std::string>{"monster-actions-0", "monster-actions-1"}));
  EXPECT_EQ(bar.groups[1].title, "Legendary actions");
  EXPECT_FALSE(bar.groups[1].primary);
  EXPECT_EQ(bar.groups[1].sections[0].actions[0].id(), "monster-legendaryActions-0");

  const std::vector<std::pair<int, const char*>> ordinals{{1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},
                                                          {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},
                                                          {22, "22nd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}};
  for (const auto& [n, text] : ordinals) EXPECT_EQ(ordinal(n), text);
  EXPECT_EQ(withArticle("Owl"), "an Owl");
  EXPECT_EQ(withArticle("elk"), "an elk");
  EXPECT_EQ(withArticle("Wolf"), "a Wolf");
  EXPECT_EQ(std::hash<CastSlot>{}(CastSlot{1, false, false}), std::hash<CastSlot>{}(CastSlot{1, false, false}));
}

}  // namespace
}  // namespace rules
