/*
 * Checks that edits of a build give the expected new build while the old one stays as it was, and
 * that its queries find the right entries. The choice tests and the row removal test share one
 * JSON build whose ids overlap on purpose, so that a plain text prefix match would fail them. Key
 * order is compared as well as content, because the order of the choices is part of what a build
 * keeps. Where an edit has nothing to do, `isSameAs` is used to prove that the very same build
 * came back and not an equal copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/character_build.h"

namespace rules {
namespace {

using base::Json;
using Picks = std::vector<std::string>;

// Returns the keys in iteration order, so comparing the result with a list checks their order as
// well as their presence.
std::vector<std::string> keysOf(const BuildChoices& choices) {
  std::vector<std::string> keys;
  for (const auto& [key, picks] : choices) keys.push_back(key);
  return keys;
}

// Two granted feats whose ids share their first characters, with picks at and below each.
CharacterBuild grantedFeatsBuild() {
  // The item id "e1x" also begins with "e1", to show that rows are matched by the whole id. The
  // class key belongs to no feat and is stored last, so a key that moves to the end shows up
  // behind it.
  return CharacterBuild::fromJson(Json::parse(R"({
    "grantedFeats":[{"entryId":"e1","featId":"f1"},{"entryId":"e10","featId":"f2"}],
    "items":[{"entryId":"e1x","itemId":"rope"}],
    "choices":{"granted/e1":["a"],"granted/e1/skills":["STEALTH"],"granted/e10":["b"],"class:c1/skills":["ARCANA"]}
  })"));
}

TEST(CharacterBuildChoices, ChooseStoresAtTheEndAndAnEmptyListRemoves) {
  const CharacterBuild build = grantedFeatsBuild();
  // The key chosen is the first one stored, so the move to the end is visible.
  const CharacterBuild moved = build.choose("granted/e1", {"z"});
  EXPECT_EQ(keysOf(moved.choices()), (Picks{"granted/e1/skills", "granted/e10", "class:c1/skills", "granted/e1"}));
  // Compared as text because the new order has to survive writing to JSON too.
  EXPECT_EQ(moved.toJson()["choices"].dump(),
            R"({"granted/e1/skills":["STEALTH"],"granted/e10":["b"],"class:c1/skills":["ARCANA"],"granted/e1":["z"]})");
  EXPECT_EQ(keysOf(build.choices()).front(), "granted/e1");  // the old build is untouched

  EXPECT_EQ(keysOf(build.choose("granted/e10", {}).choices()),
            (Picks{"granted/e1", "granted/e1/skills", "class:c1/skills"}));
  EXPECT_TRUE(build.choose("species/x", {}).isSameAs(build));
}

TEST(CharacterBuildChoices, UnderAPrefixMeansAtItOrBelowASlash) {
  const CharacterBuild build = grantedFeatsBuild();
  EXPECT_EQ(keysOf(build.choicesUnder("granted/e1")), (Picks{"granted/e1", "granted/e1/skills"}));
  // All three feat keys begin with "granted/e", but a digit follows and not a slash, so none is
  // below it.
  EXPECT_TRUE(build.choicesUnder("granted/e").empty());

  // Both stored keys of e1 are dropped and one comes back, now behind the class key.
  const CharacterBuild replaced =
      build.withChoicesUnder("granted/e1", BuildChoices(std::vector<BuildChoices::Entry>{{"granted/e1", {"new"}}}));
  EXPECT_EQ(keysOf(replaced.choices()), (Picks{"granted/e10", "class:c1/skills", "granted/e1"}));
  EXPECT_EQ(*replaced.choices().find("granted/e1"), Picks{"new"});

  // A given key outside the prefix replaces the stored one where it stands.
  const CharacterBuild outside =
      build.withChoicesUnder("granted/e1", BuildChoices(std::vector<BuildChoices::Entry>{{"granted/e10", {"c"}}}));
  // Nothing was given under the prefix, so both keys of e1 are gone, while "granted/e10" is still
  // first with its new picks.
  EXPECT_EQ(keysOf(outside.choices()), (Picks{"granted/e10", "class:c1/skills"}));
  EXPECT_EQ(*outside.choices().find("granted/e10"), Picks{"c"});
}

TEST(CharacterBuildChoices, WithChoicesForKeepsOnlyTheGivenKeys) {
  const CharacterBuild build = grantedFeatsBuild();
  EXPECT_TRUE(build.withChoicesFor({}).choices().empty());
  // The result follows the stored order, not the sorted order of the set, in which the class key
  // comes first. The key "gone" is not stored and adds nothing.
  EXPECT_EQ(keysOf(build.withChoicesFor({"class:c1/skills", "granted/e1", "gone"}).choices()),
            (Picks{"granted/e1", "class:c1/skills"}));
}

TEST(CharacterBuildRows, WithoutRowRemovesAGrantedFeatAndOnlyItsOwnPicks) {
  const CharacterBuild build = grantedFeatsBuild();
  const CharacterBuild without = build.withoutRow("e1");
  ASSERT_EQ(without.grantedFeats().size(), 1u);
  EXPECT_EQ(without.grantedFeats()[0].entryId(), "e10");
  EXPECT_EQ(without.items().size(), 1u);
  // Both picks of e1 go with the feat, and those of e10 stay.
  EXPECT_EQ(keysOf(without.choices()), (Picks{"granted/e10", "class:c1/skills"}));

  const CharacterBuild noItem = build.withoutRow("e1x");
  EXPECT_TRUE(noItem.items().empty());
  // Removing an item leaves all four choices in place.
  EXPECT_EQ(noItem.choices().size(), 4u);
  EXPECT_TRUE(build.withoutRow("nothing").isSameAs(build));
}

TEST(CharacterBuildRows, GivenItemsStackUpToTheLimitsOfRowsAndStacks) {
  const CharacterBuild empty;
  // Stacking is asked for, but there is no row to stack onto yet, so a new row is made.
  const auto once = empty.withGivenItem("arrows", "r1", true);
  ASSERT_TRUE(once);
  EXPECT_FALSE(once->stacked);
  const auto twice = once->build.withGivenItem("arrows", "r2", true);
  ASSERT_TRUE(twice);
  EXPECT_TRUE(twice->stacked);
  // The item went onto the row made by the first call, so that row's id is reported and "r2" goes
  // unused.
  EXPECT_EQ(twice->entryId, "r1");
  ASSERT_EQ(twice->build.items().size(), 1u);
  EXPECT_EQ(twice->build.items()[0].quantity(), 2);
  // The earlier build still counts one, since the stack was raised in a copy.
  EXPECT_EQ(once->build.items()[0].quantity(), 1);

  // A row with a name or notes of its own is kept apart; empty notes still stack.
  for (const CarriedItem& own : {CarriedItem({.itemId = "arrows", .name = "Lucky"}),
                                 CarriedItem({.itemId = "arrows", .entryId = "r0", .notes = "bent"})}) {
    // Each build holds just the one row, so two rows afterwards prove that the item was kept
    // apart.
    const auto given = CharacterBuild({.items = {own}}).withGivenItem("arrows", "r5", true);
    ASSERT_TRUE(given);
    EXPECT_FALSE(given->stacked);
    EXPECT_EQ(given->build.items().size(), 2u);
  }
  const auto plain =
      CharacterBuild({.items = {CarriedItem({.itemId = "arrows", .notes = ""})}}).withGivenItem("arrows", "r6", true);
  EXPECT_TRUE(plain->stacked);
  EXPECT_EQ(plain->entryId, "r6");  // the row had no id of its own

  // The stack is at kMaxStack. The build has plenty of free rows, yet no second stack is opened.
  const CharacterBuild fullStack({.items = {CarriedItem({.itemId = "arrows", .quantity = 9999})}});
  EXPECT_FALSE(fullStack.withGivenItem("arrows", "r7", true));

  std::vector<CarriedItem> rows;
  // Fills the build to kMaxCarriedRows with 100 different items, none of them a sword.
  for (int i = 0; i < 100; ++i) rows.push_back(CarriedItem({.itemId = "item" + std::to_string(i)}));
  const CharacterBuild full({.items = rows});
  EXPECT_FALSE(full.withGivenItem("sword", "r8", false));
  // Without a sword row to stack onto, this falls through to the row limit and fails as well.
  EXPECT_FALSE(full.withGivenItem("sword", "r8", true));
  // An item already carried still fits, because stacking adds no row: item7 goes from 1 to 2.
  const auto stacked = full.withGivenItem("item7", "r9", true);
  ASSERT_TRUE(stacked);
  EXPECT_EQ(stacked->build.items()[7].quantity(), 2);
}

TEST(CharacterBuildCopies, CopyWithReplacesOnlyWhatIsGivenAndCanClear) {
  const CharacterBuild build = CharacterBuild::fromJson(Json::parse(
      R"({"speciesId":"s1","size":"SMALL","gold":4,"classes":[{"classId":"c1","subclassId":"sc","level":2}]})"));
  // The species is given as none, which clears it; the size is left out, which keeps it.
  const CharacterBuild copy = build.copyWith({.speciesId = std::nullopt, .gold = 9});
  EXPECT_EQ(copy.speciesId(), std::nullopt);
  EXPECT_EQ(copy.size(), Size::small);
  EXPECT_EQ(copy.gold(), 9);
  EXPECT_EQ(build.speciesId(), "s1");
  // Addresses are compared, as equal contents would not show that the storage is shared.
  EXPECT_EQ(&copy.classes(), &build.classes());  // lists left out stay shared
  EXPECT_FALSE(copy.isSameAs(build));

  const ClassLevel level = build.classes()[0].copyWith({.level = 3, .subclassId = std::nullopt});
  // The cleared subclass is left out of the JSON altogether rather than written as null.
  EXPECT_EQ(level.toJson().dump(), R"({"classId":"c1","level":3,"hitPointRolls":[]})");
  const CarriedItem item = CarriedItem({.itemId = "i", .name = "N"}).copyWith({.quantity = 4, .name = std::nullopt});
  // Clearing the name gives an item equal to one that never had a name.
  EXPECT_EQ(item, CarriedItem({.itemId = "i", .quantity = 4}));
  EXPECT_EQ(CustomResource({.key = "k", .name = "K", .recharge = Rest::longRest}).copyWith({.recharge = std::nullopt}),
            CustomResource({.key = "k", .name = "K"}));
}

TEST(CharacterBuildQueries, LevelCompanionsRollsAndStacking) {
  // Two companions share the id "p1" to show which one is found, and the past rolls carry no
  // campaign.
  const CharacterBuild build = CharacterBuild::fromJson(Json::parse(R"({
    "classes":[{"classId":"c1","level":3},{"classId":"c2","level":2}],
    "companions":[{"id":"p1","monsterId":"wolf"},{"id":"p1","monsterId":"hawk"}],
    "abilityRolls":{"values":[15,14,13,12,10,8],"campaignId":"c"},
    "pastAbilityRolls":[{"values":[9,9,9,9,9,9]}]
  })"));
  EXPECT_EQ(build.level(), 5);
  EXPECT_EQ(build.companion("p1")->monsterId(), "wolf");
  EXPECT_EQ(build.companion("p2"), std::nullopt);
  EXPECT_TRUE(build.hasRollsAt("c"));
  EXPECT_TRUE(build.hasRollsAt(std::nullopt));  // the earlier rolls were made outside a campaign
  EXPECT_FALSE(build.hasRollsAt("other"));
  // Having no rolls at all is not the same as having rolls made outside a campaign.
  EXPECT_FALSE(CharacterBuild().hasRollsAt(std::nullopt));

  const AbilityRolls& rolls = *build.abilityRolls();
  // The same six values in another order count as an arrangement of the rolls.
  EXPECT_TRUE(rolls.arrangedAs(std::vector<int>{8, 15, 14, 10, 12, 13}));
  // Here 15 occurs twice and 14 is missing, so how often a value occurs matters too.
  EXPECT_FALSE(AbilityRolls({.values = {15, 15, 13, 12, 10, 8}}).arrangedAs(std::vector<int>{8, 15, 14, 10, 12, 13}));

  for (const ItemCategory category : {ItemCategory::ammunition, ItemCategory::consumable, ItemCategory::potion,
                                      ItemCategory::scroll, ItemCategory::gear}) {
    EXPECT_TRUE(itemStacks(category));
  }
  for (const ItemCategory category :
       {ItemCategory::weapon, ItemCategory::armor, ItemCategory::ring, ItemCategory::tool}) {
    EXPECT_FALSE(itemStacks(category));
  }
}

}  // namespace
}  // namespace rules
