/*
 * Checks the roll helpers in two layers. The plain text functions are called directly with
 * hand-built condition rolls, extras, attacks and spells, and their strings are compared exactly.
 * The sending functions run through a fixture that signs a user in to a local service, creates a
 * campaign and puts a page in a window, so a test can compare the returned roll with the toast
 * shown over that page. Tests that roll in the campaign first bring its session live; rolls
 * without a campaign skip that step.
 */
#include "vtt_app/dice/sheet_rolls.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_protocol/dice_notation.h"

namespace app {
namespace {

using protocol::DamageOption;
using protocol::ExtraDamage;
using protocol::RollKind;
using protocol::RollLabel;
using protocol::RollVisibility;
using rules::RollMode;
using testing_support::await;
using testing_support::waitUntil;

// A condition roll that changes nothing but the total: no advantage or disadvantage source and no
// bonus dice, just the penalty and the one condition its note names.
rules::ConditionRoll noteRoll(int penalty) { return rules::ConditionRoll({}, {}, penalty, {"Frightened"}, {}, {}); }

// The three kinds of damage take different paths: `damage` is a flat bonus and `dice` untyped
// dice, both merged into an option's own expression, while `parts` with a type become separate
// extras.
rules::AttackExtra typedExtra(std::string name, std::vector<rules::DamagePart> parts, int damage = 0,
                              std::optional<std::string> dice = std::nullopt) {
  return rules::AttackExtra(std::move(name), "Feature", "", 0, damage, std::move(dice), std::move(parts), {});
}

TEST(SheetRollTextTest, ModesExpressionsAndExtras) {
  using enum RollMode;
  const rules::ConditionRoll none;
  // The bonus brings its own sign: 5 gives "+5", -1 gives "-1", and 0 adds nothing rather than
  // "+0".
  EXPECT_EQ(d20Roll(5, none, advantage), "2d20kh1+5");
  EXPECT_EQ(d20Roll(0, none, normal), "1d20");
  EXPECT_EQ(d20Roll(-1, none, disadvantage), "2d20kl1-1");
  // With bonus 0 and normal mode the rest is plain "1d20", so only the condition's "1d4x" can
  // cause the throw.
  const rules::ConditionRoll bad({}, {}, 0, {}, {}, {{.amount = "1d4x", .from = "Odd"}});
  EXPECT_THROW(d20Roll(0, bad, normal), protocol::DiceNotationException);

  // Trimming comes before the look at the sign: " 1d4 " starts with a digit once trimmed and gets
  // a "+", and two blanks become empty, leaving no dangling "+".
  EXPECT_EQ(withExtra("1d8", " 1d4 "), "1d8+1d4");
  EXPECT_EQ(withExtra("1d8", "-1d4"), "1d8-1d4");
  EXPECT_EQ(withExtra("1d8", "+2"), "1d8+2");
  EXPECT_EQ(withExtra("1d8", "  "), "1d8");

  // The mode's advantage and the one disadvantage source cancel to normal.
  EXPECT_EQ(conditionedMode(advantage, rules::ConditionRoll({}, {"Poisoned"}, 0, {}, {}, {})), normal);
  EXPECT_EQ(conditionedMode(normal, none, true), disadvantage);
  EXPECT_EQ(conditionedMode(normal, rules::ConditionRoll({"Hidden"}, {}, 0, {}, {}, {})), advantage);
  // The source outlives the call that sets it, so the test ends its use by putting the platform's
  // back; otherwise later rolls in this process would still see Alt held.
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier); });
  // Stored disadvantage is passed on purpose: the result shows Shift beating both Alt and the
  // stored mode.
  EXPECT_EQ(rollModeNow(disadvantage), advantage) << "Shift wins";
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
  EXPECT_EQ(rollModeNow(normal), disadvantage);
  setHeldModifiersSource({});

  EXPECT_EQ(breakdown(protocol::RollResult({protocol::ConstantTerm(false, 7)}, 7)), QString());
  // The flag of a term makes it subtracted while its value stays positive: 7 - 2 + 3 = 8.
  EXPECT_EQ(breakdown(protocol::RollResult({protocol::ConstantTerm(false, 7), protocol::ConstantTerm(true, 2),
                                            protocol::ConstantTerm(false, 3)},
                                           8)),
            QStringLiteral(" (7 - 2 + 3)"));
  EXPECT_EQ(canonical(" 1D20 + 5 "), "1d20+5");
  EXPECT_FALSE(canonical("d"));
}

TEST(SheetRollTextTest, TitlesWithPenaltyAreCutByWholeCharacters) {
  EXPECT_EQ(titleWithPenalty("Stealth", rules::ConditionRoll()), "Stealth");
  // The note writes its minus as U+2212, unlike the breakdown, which uses the plain hyphen-minus.
  EXPECT_EQ(titleWithPenalty("Stealth", noteRoll(2)), "Stealth (\u22122: Frightened)");
  // 95 letters and the four characters " (−2" make 99, and the ellipsis is the 100th, so the note
  // is cut right after its number.
  const std::string title(95, 'a');
  const QString cut = QString::fromStdString(titleWithPenalty(title, noteRoll(2)));
  EXPECT_EQ(cut.size(), 100);
  EXPECT_EQ(cut, QString::fromStdString(title + " (\u22122") + QStringLiteral("…"));
  // A face across the cut goes whole: the label must stay valid UTF-8.
  const std::string faces = std::string(98, 'a') + "\U0001F600\U0001F600";
  // Each face takes two UTF-16 units, so the 99th unit is the first half of one. Dropping that
  // face leaves 98 letters and the ellipsis, 99 units instead of the full 100.
  const QString whole = QString::fromStdString(titleWithPenalty(faces, noteRoll(2)));
  EXPECT_EQ(whole, QString::fromStdString(std::string(98, 'a')) + QStringLiteral("…"));
}

TEST(SheetDamageOptionsTest, TypedExtrasSkipUntypedAndInvalidPartsCutNamesAndKeepFive) {
  const std::string longName(60, 'n');
  // Six parts qualify: one from the long name, one from Hex, four from Many. The untyped "1d4" and
  // the invalid "1dx" are skipped without using up a place among the five.
  const std::vector<rules::AttackExtra> extras{
      typedExtra(longName, {rules::DamagePart("1d6", rules::DamageType::fire), rules::DamagePart("1d4"),
                            rules::DamagePart("1dx", rules::DamageType::cold)}),
      typedExtra("Hex", {rules::DamagePart("1D6", rules::DamageType::necrotic)}),
      typedExtra("Many", {rules::DamagePart("1", rules::DamageType::acid), rules::DamagePart("2", rules::DamageType::acid),
                          rules::DamagePart("3", rules::DamageType::acid), rules::DamagePart("4", rules::DamageType::acid)})};
  const std::vector<ExtraDamage> typed = typedExtras(extras);
  // An assertion that stops the test, since the lines below index up to the fifth element.
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_EQ(typed[0].name(), std::string(50, 'n'));
  EXPECT_EQ(typed[0].expression(), "1d6");
  EXPECT_EQ(typed[0].damageType(), "FIRE");
  EXPECT_EQ(typed[1].name(), "Hex");
  EXPECT_EQ(typed[1].expression(), "1d6");
  EXPECT_EQ(typed[4].expression(), "3") << "the sixth is never offered";
  // A name whose 50th unit is half an emoji keeps 49.
  const std::string emoji = std::string(49, 'e') + "\U0001F525";
  // The emoji fills units 50 and 51, so a cut at 50 would leave half a surrogate pair.
  EXPECT_EQ(typedExtras({typedExtra(emoji, {rules::DamagePart("1d6", rules::DamageType::fire)})})[0].name(),
            std::string(49, 'e'));
}

TEST(SheetDamageOptionsTest, AttackLinesTakeTheExtrasDiceBonusesAndThePlayersExtraDamage) {
  rules::SheetAttack sword;
  sword.name = "Longsword";
  sword.damage = {rules::SheetDamage{.label = "One-handed", .dice = "1d8", .bonus = 3, .damageType = rules::DamageType::slashing},
                  rules::SheetDamage{.label = "Two-handed", .dice = "1d10", .bonus = 3, .damageType = rules::DamageType::slashing}};
  // One extra of each kind: a flat bonus, untyped dice and a typed part.
  const std::vector<rules::AttackExtra> extras{typedExtra("Rage", {}, 2), typedExtra("Smite", {}, 0, "2d8"),
                                               typedExtra("Flame", {rules::DamagePart("1d6", rules::DamageType::fire)})};
  const std::vector<DamageOption> options = damageOptions(sword, "1d4", extras);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].name(), "One-handed");
  // The line's 3 and Rage's 2 are summed to 5 after the dice, and the player's text comes last.
  // Flame's 1d6 is missing here because it has its own type and travels as an extra.
  EXPECT_EQ(options[0].expression(), "1d8+2d8+5+1d4");
  EXPECT_EQ(options[0].damageType(), "SLASHING");
  ASSERT_EQ(options[0].extra().size(), 1u);
  EXPECT_EQ(options[0].extra()[0].name(), "Flame");
  EXPECT_EQ(options[1].expression(), "1d10+2d8+5+1d4");
  // Bad text typed by the player throws, whereas an invalid typed part of an extra is just
  // skipped.
  EXPECT_THROW(damageOptions(sword, "1d", {}), protocol::DiceNotationException);
}

TEST(SheetDamageOptionsTest, ASpellGivesOneOptionNamedOrTypedByItsParts) {
  rules::SheetSpellRoll roll;
  roll.damage = {rules::DamagePart("2d6", rules::DamageType::fire), rules::DamagePart("1d6", rules::DamageType::cold)};
  std::vector<DamageOption> options = spellDamageOptions(roll, {});
  ASSERT_EQ(options.size(), 1u);
  // One option can hold only one damage type, so two different types leave it unset and the name
  // carries both.
  EXPECT_EQ(options[0].name(), "Fire + Cold");
  EXPECT_FALSE(options[0].damageType());
  EXPECT_EQ(options[0].expression(), "2d6+1d6");
  roll.damage = {rules::DamagePart("2d6", rules::DamageType::fire), rules::DamagePart("3", rules::DamageType::fire)};
  options = spellDamageOptions(roll, {});
  // Two parts of the same type count as one type, so no joined name is needed.
  EXPECT_EQ(options[0].damageType(), "FIRE");
  EXPECT_FALSE(options[0].name());
  roll.damage = {rules::DamagePart("1d8")};
  options = spellDamageOptions(roll, {});
  EXPECT_FALSE(options[0].damageType());
  EXPECT_FALSE(options[0].name());
  roll.damage = {};
  EXPECT_TRUE(spellDamageOptions(roll, {}).empty());
}

// Gail's campaign, live, with a page for the toasts; the local service rolls.
class SheetRollsOnService : public testing_support::LocalServiceUsers {
 protected:
  // The members are already built when this body runs, so the page exists before the route takes
  // ownership of it; from then on `home` is a plain pointer that must not be deleted here.
  SheetRollsOnService() {
    campaign = await(gail().read(campaignRepositoryProvider)->create("Ash")).id();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  }
  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  // Waits for the session to report live before returning, because the campaign rolls below go
  // through it.
  void goLive() {
    keepWatching(gail(), campaignSessionProvider(campaign));
    keepWatching(gail(), rollHistoryProvider(campaign));
    ASSERT_TRUE(waitUntil(
        [&] { return gail().read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live; }));
  }
  QString toastShown() {
    const BrindleToast* toast = BrindleToast::current(home);
    return toast ? toast->message() : QString();
  }
  // Everything but the critical flag, the option and the destination is fixed, so tests can check
  // "Brakka", the GM visibility and "a1" on the label and roll. An empty `to` means a roll outside
  // any campaign.
  std::optional<protocol::DiceRoll> damage(bool critical, DamageOption option, std::optional<QString> to) {
    return await(rollDamage(home, gail(), std::move(to), "ch1", "Brakka", critical, std::move(option), "Longsword",
                            RollVisibility::gm, "a1"));
  }
  static std::vector<std::string> expressions(const RollLabel& label) {
    std::vector<std::string> all;
    for (const protocol::RollPart& part : label.parts()) all.push_back(part.expression());
    return all;
  }

  QString campaign;
  KitTestWindow kit{{800, 600}};
  QWidget* home = new QWidget;
};

TEST_F(SheetRollsOnService, APrivateStealthCheckIsAToastAndARollForTheUserAlone) {
  local.seedDice(3);
  // Public visibility is asked for, yet without a campaign the roll comes back as seen by the user
  // alone.
  std::optional<protocol::DiceRoll> roll =
      await(sendRoll(home, gail(), std::nullopt, "1d20+3", RollLabel(RollKind::skill, "Stealth"), RollVisibility::public_));
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->visibility(), RollVisibility::self);
  EXPECT_TRUE(roll->id().empty() && roll->campaignId().empty() && roll->authorId().empty() && roll->authorName().empty());
  // The first term is the d20 and the second the constant 3. Building the expected text from the
  // die, such as "Stealth: 15 (12 + 3)" for a 12, keeps the check independent of what the seed
  // yields.
  const std::int64_t die = roll->result().terms()[0].value();
  EXPECT_EQ(toastShown(), QStringLiteral("Stealth: %1 (%2 + 3)").arg(die + 3).arg(die));

  // A refused roll is a toast and none, never a throw.
  EXPECT_FALSE(await(rollPrivately(home, gail(), "1d", RollLabel(RollKind::skill, "Stealth"))));
  EXPECT_EQ(toastShown(), QStringLiteral("Expected the number of sides after 'd'"));
}

TEST_F(SheetRollsOnService, ACampaignRollGoesToItsHistoryAndNoRollerIsAToast) {
  goLive();
  std::optional<protocol::DiceRoll> roll =
      await(sendRoll(home, gail(), campaign, "1d20+5", RollLabel(RollKind::check, "Strength"), RollVisibility::gm));
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->visibility(), RollVisibility::gm);
  EXPECT_EQ(roll->label()->title(), "Strength");
  // The history is polled rather than read once, and its value is tested first because it may not
  // be loaded yet.
  ASSERT_TRUE(waitUntil([&] {
    const auto& history = gail().read(rollHistoryProvider(campaign)).value();
    return history && history->contains(roll->id());
  }));

  // A separate container whose provider hands out an empty roller, so the same campaign id now
  // meets no way to roll.
  platform::ProviderContainer without({platform::override(diceRollerProvider, [](platform::Ref&) { return DiceRoller(); })});
  EXPECT_FALSE(await(sendRoll(home, without, campaign, "1d20", RollLabel(RollKind::check, "Strength"), RollVisibility::gm)));
  EXPECT_EQ(toastShown(), QStringLiteral("Rolling needs the realtime channel."));
}

TEST_F(SheetRollsOnService, DamageRollsTheOptionAndFiveExtrasInPartsDoubledOnACritical) {
  goLive();
  std::vector<ExtraDamage> seven;
  // Two more than the cap, so the last two must be left out by count alone.
  for (int i = 1; i <= 7; ++i) seven.emplace_back("Extra " + std::to_string(i), "1d4", "FIRE");
  std::optional<protocol::DiceRoll> roll = damage(true, DamageOption("Two-handed", "2d6+3", "SLASHING", seven), campaign);
  ASSERT_TRUE(roll);
  const RollLabel& label = *roll->label();
  EXPECT_EQ(label.kind(), RollKind::damage);
  EXPECT_TRUE(label.critical());
  EXPECT_EQ(label.attackRollId(), "a1");
  EXPECT_EQ(label.damageType(), "SLASHING");
  EXPECT_EQ(label.characterName(), "Brakka");
  EXPECT_EQ(roll->visibility(), RollVisibility::gm);
  ASSERT_EQ(label.parts().size(), 6u);
  // A critical doubles the dice, 2d6 to 4d6, but not the flat 3.
  EXPECT_EQ(expressions(label)[0], "4d6+3");
  // Index 0 is the option itself, so the fifth extra sits at index 5.
  EXPECT_EQ(label.parts()[5].source(), "Extra 5");
  EXPECT_EQ(roll->expression(), "4d6+3+2d4+2d4+2d4+2d4+2d4");

  // Outside a campaign the dice are doubled too (the rules are not read), and one part has no parts list.
  std::optional<protocol::DiceRoll> alone = damage(true, DamageOption(std::nullopt, "1d8"), std::nullopt);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->expression(), "2d8");
  EXPECT_TRUE(alone->label()->parts().empty());
}

TEST_F(SheetRollsOnService, CriticalDiceThatBreakTheLimitsStopTheRollOrDropExtrasFromTheEnd) {
  goLive();
  // Doubling gives 120d6, over the 100 dice allowed. The option's own dice can't be dropped the
  // way extras can, so nothing is rolled.
  EXPECT_FALSE(damage(true, DamageOption(std::nullopt, "60d6"), campaign));
  EXPECT_EQ(toastShown(), QStringLiteral("The critical damage: Roll 1 to 100 dice at a time"));

  // Each doubled part is valid; together they pass the 20 terms of one roll: the last ones go, named in order.
  const std::string eight = "1d6+1d6+1d6+1d6+1d6+1d6+1d6+1d6";
  // Doubling turns 1d6 into 2d6 without adding terms, so the counts are 8 + 8 + 5 + 5 = 26.
  // Without Flame 21 remain, still over 20; without Smite too, 16 fit.
  const std::string five = "1d4+1d4+1d4+1d4+1d4";
  std::vector<ExtraDamage> big{ExtraDamage("Hex", eight, "NECROTIC"), ExtraDamage("Smite", five, "RADIANT"),
                               ExtraDamage("Flame", five, "FIRE")};
  std::optional<protocol::DiceRoll> roll = damage(true, DamageOption("Axe", eight, "SLASHING", big), campaign);
  ASSERT_TRUE(roll);
  EXPECT_EQ(roll->label()->parts().size(), 2u);
  EXPECT_EQ(roll->label()->parts()[1].source(), "Hex");
  EXPECT_EQ(roll->result().terms().size(), 16u);
  EXPECT_EQ(toastShown(), QStringLiteral("Left out of the damage, too long to roll in one: Smite, Flame"));
}

TEST_F(SheetRollsOnService, AMaxFirstCampaignMaximisesTheFirstSetOfDice) {
  goLive();
  // The campaign list must have loaded before the campaign can be looked up in it and its table
  // rules changed.
  keepWatching(gail(), campaignsProvider);
  ASSERT_TRUE(waitUntil([&] { return gail().read(campaignsProvider).hasValue(); }));
  const std::optional<Campaign> ash = listedCampaign(gail().read(campaignsProvider), campaign);
  ASSERT_TRUE(ash);
  // The changed rules are a copy of the present ones with just the critical rule replaced, and the
  // update is awaited so that the roll comes after it.
  await(gail().read(campaignsProvider.notifier())
            .setTableRules(*ash, ash->tableRules().withCriticalHits(rules::CriticalHitRule::maxFirst)));
  std::optional<protocol::DiceRoll> roll = damage(true, DamageOption(std::nullopt, "2d6+3"), campaign);
  ASSERT_TRUE(roll);
  // The expected text comes from the notation library, so this checks which critical rule was
  // chosen, not how maximising is written; plain doubling would give "4d6+3".
  EXPECT_EQ(roll->expression(), protocol::DiceNotation::criticalMaxed("2d6+3"));
}

}  // namespace
}  // namespace app
