/*
 * Checks how starting packages and single line picks change a build's items, worn armor, gold and
 * stored choices, using a small in-memory library. The builds are values: each choose call returns
 * a new one, which the first test feeds into the next call, so a later expectation there depends
 * on the picks before it. The other tests cover picks that add no item, the summary text and the
 * rules for what counts as worn.
 */
#include "vtt_rules/sheet/starting_equipment.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::entryOf;

// Package A holds two body armors and, at line index 2, a choice. B grants a shield and longsword
// outright, with a quantity and a name of its own. Empty has neither items nor gold.
const char* kFighterPackages = R"({"primaryAbility":{},"skills":{},"startingPackages":[
    {"label":"A","gold":10,"items":[{"item":"chain-mail"},{"item":"leather"},{"choose":["longsword","shield"]}]},
    {"label":"B","gold":4,"items":[{"item":"shield","quantity":1},{"item":"longsword","quantity":2,"name":"Twin blades"}]},
    {"label":"Empty"}]})";

// Packages name items by keys such as "chain-mail", while carried items hold the entry id, here
// "i-chain", so the expected lists below use ids.
ContentLibrary equipmentLibrary() {
  return ContentLibrary(
      {entryOf("CLASS", "fighter", "Fighter", kFighterPackages),
       entryOf("CLASS", "wizard", "Wizard", R"({"primaryAbility":{},"skills":{},
                             "startingPackages":[{"label":"W","items":[{"item":"staff"}]}]})"),
       entryOf("ITEM", "i-chain", "Chain Mail", R"({"category":"ARMOR","armor":{"category":"HEAVY"}})"),
       entryOf("ITEM", "i-leather", "Leather", R"({"category":"ARMOR","armor":{"category":"LIGHT"}})"),
       entryOf("ITEM", "i-shield", "Shield", R"({"category":"ARMOR","armor":{"category":"SHIELD"}})"),
       entryOf("ITEM", "i-longsword", "Longsword", R"({"category":"WEAPON"})"),
       entryOf("ITEM", "i-staff", "Staff", R"({"category":"WEAPON"})")});
}

// Fighter comes first, so its packages are the ones offered, not the wizard's. The item "own" came
// from no package and must survive each swap.
CharacterBuild fighterBuild(int gold = 0) {
  return CharacterBuild(CharacterBuild::Fields{
      .classes = {ClassLevel({.classId = "fighter", .level = 1}), ClassLevel({.classId = "wizard", .level = 1})},
      .items = {CarriedItem({.itemId = "own", .entryId = "r0"})},
      .gold = gold});
}

// Lists the carried items in order, with a star after the id of an equipped one, so a single
// comparison checks content, order and worn state.
std::vector<std::string> itemIds(const CharacterBuild& build) {
  std::vector<std::string> ids;
  for (const CarriedItem& item : build.items()) ids.push_back(item.itemId() + (item.equipped() ? "*" : ""));
  return ids;
}

TEST(StartingEquipment, PackagesReplaceEachOther) {
  const ContentLibrary library = equipmentLibrary();
  const auto source = StartingSource::characterClass;
  EXPECT_EQ(startingPackageDecision(source), "equipment/class");
  EXPECT_EQ(startingPackageDecision(StartingSource::background), "equipment/background");
  EXPECT_EQ(startingPackagesFor(fighterBuild(), library, source).size(), 3u);  // the first class's only
  EXPECT_TRUE(startingPackagesFor(fighterBuild(), library, StartingSource::background).empty());

  // The package's gold is added to what the build has: 3 + 10 = 13.
  const CharacterBuild a = chooseStartingPackage(fighterBuild(3), library, source, "A");
  EXPECT_EQ(itemIds(a), (std::vector<std::string>{"own", "i-chain*", "i-leather"}));  // one body armor is worn
  EXPECT_EQ(a.gold(), 13);
  // Index 2 counts from 0 over all lines of the package, fixed items included, so it is A's choice
  // line. A longsword is no armor and stays unequipped.
  const CharacterBuild picked = chooseStartingItem(a, library, source, 2, "longsword");
  EXPECT_EQ(itemIds(picked), (std::vector<std::string>{"own", "i-chain*", "i-leather", "i-longsword"}));
  // The shield takes the longsword's place and is worn although chain mail is, since body armor
  // and shields are judged apart.
  const CharacterBuild repicked = chooseStartingItem(picked, library, source, 2, "shield");
  EXPECT_EQ(itemIds(repicked), (std::vector<std::string>{"own", "i-chain*", "i-leather", "i-shield*"}));
  // The choice stores the item key, not the entry id, under the package's decision key plus the
  // line index.
  EXPECT_EQ(*repicked.choices().find("equipment/class/2"), std::vector<std::string>{"shield"});

  // A's items go before B's are judged: with the old shield still counted as worn, B's own shield
  // would arrive unequipped.
  const CharacterBuild b = chooseStartingPackage(repicked, library, source, "B");
  EXPECT_EQ(itemIds(b), (std::vector<std::string>{"own", "i-shield*", "i-longsword"}));
  EXPECT_EQ(b.items()[2].quantity(), 2);
  EXPECT_EQ(b.items()[2].name(), "Twin blades");
  EXPECT_EQ(b.items()[2].from(), source);
  // A line pick is keyed by index alone, so one kept from A would be read against B's lines.
  EXPECT_FALSE(b.choices().contains("equipment/class/2"));
  EXPECT_EQ(b.gold(), 7);  // 13 + 4 − 10
  // Gold spent since the pick: 2 + 4 − 10 stops at 0.
  const CharacterBuild spent = chooseStartingPackage(fighterBuild(0), library, source, "A").copyWith({.gold = 2});
  EXPECT_EQ(chooseStartingPackage(spent, library, source, "B").gold(), 0);
  // In the other order nothing is cut off: 0 + 4 = 4, then 4 + 10 − 4 = 10.
  EXPECT_EQ(
      chooseStartingPackage(chooseStartingPackage(fighterBuild(0), library, source, "B"), library, source, "A").gold(),
      10);

  // Clearing takes back B's gold, 7 − 4 = 3, which is what the build held before its first pick.
  const CharacterBuild cleared = chooseStartingPackage(b, library, source, std::nullopt);
  EXPECT_EQ(itemIds(cleared), std::vector<std::string>{"own"});
  EXPECT_EQ(cleared.gold(), 3);
  EXPECT_FALSE(cleared.choices().contains("equipment/class"));
}

TEST(StartingEquipment, LinePicksWithoutAPackageOnlyStoreThePick) {
  const ContentLibrary library = equipmentLibrary();
  const auto source = StartingSource::characterClass;
  const CharacterBuild none = chooseStartingItem(fighterBuild(), library, source, 0, "longsword");
  EXPECT_EQ(itemIds(none), std::vector<std::string>{"own"});
  EXPECT_TRUE(none.choices().contains("equipment/class/0"));
  const CharacterBuild a = chooseStartingPackage(fighterBuild(), library, source, "A");
  EXPECT_EQ(chooseStartingItem(a, library, source, 7, "longsword").items().size(), a.items().size());
  // The key is neither an option of the line nor an item of the library, so no item is added.
  EXPECT_EQ(chooseStartingItem(a, library, source, 2, "unknown").items().size(), a.items().size());
}

TEST(StartingEquipment, SummariesAndWornArmor) {
  const ContentLibrary library = equipmentLibrary();
  const auto packages = startingPackagesFor(fighterBuild(), library, StartingSource::characterClass);
  EXPECT_EQ(startingPackageSummary(packages[0], library), "Chain Mail, Leather, One of 2, 10 GP");
  // The line's own name replaces the entry's, and a quantity is shown for 2 but not for 1.
  EXPECT_EQ(startingPackageSummary(packages[1], library), "Shield, Twin blades \u00d72, 4 GP");
  EXPECT_EQ(startingPackageSummary(packages[2], library), "Nothing");

  const CarriedItem wornShield({.itemId = "i-shield", .equipped = true});
  EXPECT_TRUE(isWornShield(library, wornShield));
  // A shield has the item category ARMOR too; its armor category SHIELD keeps it from counting as
  // body armor.
  EXPECT_FALSE(isWornArmor(library, wornShield));
  EXPECT_FALSE(isWornArmor(library, CarriedItem({.itemId = "i-chain"})));
  // An equipped item whose entry the library lacks cannot be recognised as armor.
  EXPECT_FALSE(isWornArmor(library, CarriedItem({.itemId = "gone", .equipped = true})));
  const CharacterBuild shielded(CharacterBuild::Fields{.items = {wornShield}});
  // A worn shield blocks a second shield but not body armor; a staff is no armor and is not put on
  // at pickup.
  EXPECT_TRUE(wearsOnPickup(shielded, library, *library.byId("i-chain")));
  EXPECT_FALSE(wearsOnPickup(shielded, library, *library.byId("i-shield")));
  EXPECT_FALSE(wearsOnPickup(shielded, library, *library.byId("i-staff")));
}

}  // namespace
}  // namespace rules
