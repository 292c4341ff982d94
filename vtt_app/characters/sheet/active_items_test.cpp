/*
 * Checks the item list, its texts and callbacks and the two-row fit without building a chip.
 * Riders are made by hand with a chosen number of damage parts, and conditions are read from JSON
 * effects, so that the damage budget can be worked out on paper. The fit cases use plain numbers
 * for widths; the last test measures real text and therefore needs a font.
 */
#include "vtt_app/characters/sheet/active_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "base/json.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {
namespace {

// `parts` is the number of 1d6 radiant parts in the roll, which is what the rider costs in the
// damage budget. With `prepared` false there is no roll and `parts` has no effect.
rules::ActiveRider riderOf(const char* key, const char* name, bool on, int parts, bool applies = true,
                           bool prepared = true) {
  rules::ActiveRider rider{.key = key, .name = name, .on = on, .applies = applies};
  if (prepared) {
    rules::SheetSpellRoll roll;
    for (int i = 0; i < parts; ++i) roll.damage.emplace_back("1d6", rules::DamageType::radiant);
    rider.roll = roll;
  }
  return rider;
}

// `effects` is the text of a JSON array, parsed the same way as the effects in a condition's data.
rules::ConditionSource conditionSourceOf(const char* name, const char* effects) {
  return {rules::ConditionData::fromJson(base::Json{{"description", ""}, {"effects", base::Json::parse(effects)}}), name};
}

// Marked: "blessed" (two damage bonuses), "hexed" (one), "dazed" (none, and it includes "slowed").
rules::ConditionEffects markedConditions(std::vector<rules::CreatureCondition> marked) {
  rules::ConditionLibrary library;
  library.insert_or_assign("blessed", conditionSourceOf("Blessed", R"([{"type":"damageBonus","amount":"1d4","damageType":"RADIANT"},
                                                        {"type":"damageBonus","amount":"1","damageType":"RADIANT"}])"));
  library.insert_or_assign("hexed", conditionSourceOf("Hexed", R"([{"type":"damageBonus","amount":"1d6","damageType":"NECROTIC"},
                                                    {"type":"reminder","text":"Hexed: one ability is cursed"}])"));
  // Marking "dazed" brings "slowed" along as an included condition, the case that must not get a
  // chip.
  library.insert_or_assign("dazed", conditionSourceOf("Dazed", R"([{"type":"includes","condition":"slowed"}])"));
  library.insert_or_assign("slowed", conditionSourceOf("Slowed", R"([{"type":"speed","halve":true}])"));
  return rules::ConditionEffects::ofData(marked, library);
}

TEST(ActiveItems, RidersFormStatesThenOnlyTheMarkedConditionsAgainstTheDamageBudget) {
  // The cost is 2 + 2 = 4 of 5. "mark" has 3 parts but is off its target, so it costs nothing; if
  // it counted, "blessed" would no longer fit.
  const std::vector<rules::ActiveRider> riders{riderOf("hex", "Hex", true, 2), riderOf("smite", "Smite", true, 2),
                                               riderOf("mark", "Mark", false, 3)};
  // No inner state, so "Rage" stands for a state whose feature the sheet has lost.
  const std::vector<rules::ActiveState> states{{.key = "rage", .name = "Rage", .state = std::nullopt}};
  const auto items = activeItems(markedConditions({{"dazed", {}}, {"blessed", {}}, {"hexed", {}}}), QStringLiteral("Wolf"),
                                 riders, states);
  std::vector<QString> keys;
  for (const ActiveItem& item : items) keys.push_back(item.kindName() + QLatin1Char('-') + item.id());
  // "slowed" is there only through "dazed": no chip of its own.
  EXPECT_THAT(keys, testing::ElementsAre("rider-hex", "rider-smite", "rider-mark", "form-wild-shape", "state-rage",
                                         "condition-dazed", "condition-blessed", "condition-hexed"));
  // The two riders on target leave 1: "blessed" (two bonuses) still fits and leaves 0, "hexed" does not.
  EXPECT_TRUE(items[5].fits);
  // Two bonuses against one free part: a single free part is enough to count as fitting.
  EXPECT_TRUE(items[6].fits);
  EXPECT_FALSE(items[7].fits);
  // The note is the tooltip's last line, after the reminders, hence the check of the ending.
  EXPECT_THAT(activeTooltip(items[7], false).toStdString(),
              testing::EndsWith("Its damage is not added: a hit takes at most 6 damage parts"));
  EXPECT_THAT(activeTooltip(items[7], false).toStdString(), testing::HasSubstr("Hexed: one ability is cursed"));
  EXPECT_EQ(items[3].text(), "Wolf form");
  EXPECT_EQ(activeEndLabel(items[3]), "Revert from the Wolf");
  EXPECT_EQ(items[4].text(), "Rage (gone)");
  EXPECT_FALSE(items[4].live());
}

TEST(ActiveItems, RiderLabelsTooltipsAndActions) {
  const rules::ActiveRider on = riderOf("hex", "Hex", true, 1);
  const rules::ActiveRider off = riderOf("hex", "Hex", false, 1);
  // Left on but without a roll, to show that "gone" wins over "on target" in the label.
  const rules::ActiveRider gone = riderOf("hex", "Hex", true, 0, true, false);
  // On its target but not applied, as when the hit's damage parts are already used up.
  const rules::ActiveRider over = riderOf("hex", "Hex", true, 1, false);
  EXPECT_EQ(riderChipLabel(on), "Hex · on target · +1d6 radiant");
  EXPECT_EQ(riderChipLabel(off), "Hex · off target");
  EXPECT_EQ(riderChipLabel(gone), "Hex (gone)");
  // The roll's scope is left at its default, so the text says "attacks" without "weapon".
  EXPECT_EQ(riderTooltip(on, true), "Click to switch targets\n+1d6 radiant on your attacks that hit, while it is on the target.");
  EXPECT_EQ(riderTooltip(off, false), "Off this target: its dice go on nothing.");
  // The line about the target is missing although the rider is on, because the limit is tested
  // first.
  EXPECT_EQ(riderTooltip(over, false), "Not added: a hit takes at most 6 damage parts");
  EXPECT_EQ(riderTooltip(gone, true), "Hex is no longer prepared: it adds nothing. End it with ✕.");

  std::vector<QString> heard;
  const ActiveActions actions{.switchRider = [&](const QString& key, bool to) { heard.push_back(key + (to ? "+on" : "+off")); },
                              .endRider = [&](const QString& key) { heard.push_back(key + "+end"); }};
  const ActiveItem live{.kind = ActiveKind::rider, .rider = on};
  const ActiveItem dead{.kind = ActiveKind::rider, .rider = gone};
  // The rider is on, so pressing asks for off and "hex+off" is heard.
  activePressOf(live, actions)();
  EXPECT_FALSE(activePressOf(dead, actions)) << "a rider that is gone cannot be switched";
  // A rider that is gone can still be ended; otherwise its chip could not be got rid of.
  activeEndOf(dead, actions)();
  EXPECT_THAT(heard, testing::ElementsAre("hex+off", "hex+end"));
  EXPECT_FALSE(activeEndOf(live, ActiveActions{})) << "a read-only viewer ends nothing";
  // The quick bar's compact chip reads only the name; its tooltip starts with the full text.
  EXPECT_EQ(live.shortText(), "Hex");
  EXPECT_THAT(activeTooltip(live, false, true).toStdString(), testing::StartsWith("Hex · on target · +1d6 radiant\n"));
}

TEST(ActiveFit, TwoRowsKeepRoomForTheOverflowAndTheButton) {
  struct Case {
    const char* what;
    std::vector<double> widths;
    std::optional<double> after;
    std::size_t shown;
  };
  // 100 wide, 6 between chips: a row holds three 28s (96), and the second row's limit with a 20 overflow chip
  // is 100 - 20 - 6 = 74 (48 more with a 20 button).
  const std::vector<Case> cases{
      {"exactly two rows", {28, 28, 28, 28, 28, 28}, std::nullopt, 6},
      {"three rows", {28, 28, 28, 28, 28, 28, 28}, std::nullopt, 5},
      {"three rows with a button", {28, 28, 28, 28, 28, 28, 28}, 20.0, 4},
      {"two rows once the button is counted", {28, 28, 28, 28, 28, 28}, 20.0, 4},
      {"a wide chip opening the second row", {60, 90, 28, 28}, std::nullopt, 1},
      {"nothing", {}, std::nullopt, 0},
  };
  // With seven 28s, three fill the first row; on the second 28 and 62 stay within 74 but 96 does
  // not, so 5 show. A button of 20 lowers that limit to 48, where 62 is too much, so 4 show. Six
  // 28s fit exactly until the button needs a third row, which again leaves 4. In the wide case the
  // 90 cannot follow the 60 and exceeds 74 on the second row, so 1 shows.
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(fitInTwoRows(each.widths, 100, 20, each.after), each.shown);
  }
  // Three chips take 28 + 34 + 34 = 96; the fourth would reach 130 and wraps.
  EXPECT_EQ(activeRows({28, 28, 28, 28}, 100), 2);
}

TEST(ActiveFit, ChipWidthsComeFromTheCappedLabelAndTheCacheStaysBounded) {
  const QFont font = appTheme().text.labelLarge.withWeight(500).font();
  // 300 letters are far wider than the cap, so the expected widths do not depend on the font in
  // use.
  const rules::ActiveState state{.key = "long", .name = std::string(300, 'm'), .state = rules::SheetState{}};
  const ActiveItem item{.kind = ActiveKind::state, .state = state};
  // A state has no leading mark, so the plain padding of 10 applies, or 8 when compact.
  EXPECT_DOUBLE_EQ(activeChipWidth(item, font), 220 + 28 + 10);
  EXPECT_DOUBLE_EQ(activeChipWidth(item, font, true), 220 + 28 + 8);
  // 700 different texts are more than the cache holds, so it has to empty itself on the way.
  for (int i = 0; i < 700; ++i) activeTextWidth(QString::number(i), font);
  // The size is tested before the insert, so one entry above 500 is allowed.
  EXPECT_LE(activeWidthCacheSize(), 501u);
}

}  // namespace
}  // namespace app::characters
