#include "vtt_rules/sheet/light_sources.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;
using sheet_test::spellOf;

const char* kLight = R"("light":{"bright":20,"dim":40,"color":"#ffaa00"})";

std::string itemData(bool light) {
  return std::string(R"({"category":"GEAR")") + (light ? std::string(",") + kLight : "") + "}";
}
std::string spellData(int level) {
  return R"({"school":"EVOCATION","level":)" + std::to_string(level) + "," + kLight + "}";
}

CarriedItem carried(const std::string& itemId, int quantity = 1) {
  return CarriedItem({.itemId = itemId, .quantity = quantity});
}

TEST(LightSources, ItemsThenSpells) {
  const ContentLibrary library({entryOf("ITEM", "torch", "Torch", itemData(true).c_str()),
                                entryOf("ITEM", "lantern", "Lantern", itemData(true).c_str()),
                                entryOf("ITEM", "rope", "Rope", itemData(false).c_str())});
  const CharacterBuild build(CharacterBuild::Fields{
      .items = {carried("torch"), carried("torch"), carried("lantern", 0), carried("rope"), carried("gone")}});
  SheetSpell unprepared = spellOf("Daylight", spellData(3));
  unprepared.prepared = false;
  CharacterSheet::Fields fields;
  fields.spells = {spellOf("Moonbeam", spellData(2)), spellOf("Light", spellData(0)), spellOf("Flame", spellData(2)),
                   unprepared, spellOf("Light", spellData(0))};
  const CharacterSheet sheet(fields);
  const auto options = lightSources(sheet, build, library);
  std::vector<std::string> texts;
  for (const auto& option : options) texts.push_back(option.toString());
  EXPECT_EQ(texts, (std::vector<std::string>{"LightSourceOption(ITEM Torch)", "LightSourceOption(SPELL Light)",
                                             "LightSourceOption(SPELL Flame)", "LightSourceOption(SPELL Moonbeam)"}));
  EXPECT_EQ(options[0].toJson(), base::Json::parse(R"({"kind":"ITEM","id":"torch","name":"Torch",
                                                       "light":{"bright":20,"dim":40,"color":"#ffaa00"}})"));
  EXPECT_EQ(options[1].toJson()["spellLevel"], 0);
  EXPECT_EQ(sheetSpellOf(sheet, options[0]), std::nullopt);
  EXPECT_EQ(sheetSpellOf(sheet, options[2])->name, "Flame");
  EXPECT_EQ(std::hash<LightSourceOption>{}(options[0]), std::hash<LightSourceOption>{}(options[0]));
}

TEST(LightSources, LowestSlot) {
  CharacterSheet::Fields fields;
  fields.classes = {SheetClass{.entry = entryOf("CLASS", "wizard-id", "Wizard", R"({"primaryAbility":{},"skills":{}})"),
                               .subclass = std::nullopt,
                               .level = 9}};
  fields.spellSlots = {{1, 4}, {2, 3}, {3, 3}, {5, 1}};
  const CharacterSheet sheet(fields);
  const CharacterUses uses = CharacterUses().withSlots(1, 4).withSlots(2, 3);
  EXPECT_EQ(lowestSlotFor(sheet, uses.withSlots(3, 3).withSlots(5, 1), spellOf("Light", spellData(0))),
            (CastSlot{0, false, false}));
  EXPECT_EQ(lowestSlotFor(sheet, uses, spellOf("Flame", spellData(2))), (CastSlot{3, false, false}));
  EXPECT_EQ(lowestSlotFor(sheet, uses.withSlots(3, 3).withSlots(5, 1), spellOf("Flame", spellData(2))), std::nullopt);
  EXPECT_EQ(lowestSlotFor(sheet, uses, spellOf("Flame", spellData(2), "Drow", std::nullopt)),
            (CastSlot{2, false, true}));
}

}  // namespace
}  // namespace rules
