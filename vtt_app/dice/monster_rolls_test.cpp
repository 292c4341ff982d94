/*
 * Tests monster rolls on two levels. The plain tests build damage groups as JSON and check the
 * options made from them. The fixture tests sign Gail in to a local service, create a campaign and
 * roll for "Goblin", then look at the returned roll, the campaign's history or the toast. Held
 * keys come from a source the tests set, and the settings stored under "token-1" last from one
 * roll to the next within a test, so the order of its steps matters.
 */
#include "vtt_app/dice/monster_rolls.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_panel.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_protocol/dice_notation.h"

namespace app {
namespace {

using protocol::DamageOption;
using protocol::RollKind;
using protocol::RollVisibility;
using testing_support::await;
using testing_support::waitUntil;

// Without a type the key is left out altogether, which stands for an untyped part.
base::Json monsterPart(const char* expression, const char* type = nullptr) {
  base::Json part{{"expression", expression}};
  if (type) part["damageType"] = type;
  return part;
}

// A null condition leaves the key out, while "" writes an empty one; the tests use both.
base::Json monsterGroup(std::vector<base::Json> parts, const char* condition = nullptr) {
  base::Json group{{"parts", base::Json::array()}};
  for (base::Json& part : parts) group["parts"].push_back(std::move(part));
  if (condition) group["condition"] = condition;
  return group;
}

// Goes through fromJson, so the entries pass the same parser as any other stat block read from
// JSON.
rules::StatBlockEntry monsterEntry(const char* name, std::vector<base::Json> groups, int bonus = 4) {
  base::Json attack{{"kind", "MELEE"}, {"bonus", bonus}, {"damage", base::Json::array()}};
  for (base::Json& group : groups) attack["damage"].push_back(std::move(group));
  return rules::StatBlockEntry::fromJson({{"name", name}, {"description", ""}, {"attack", attack}});
}

// monsterEntry writes an attack every time, so the result can be dereferenced. The temporary entry
// lives until the call has returned its own list.
std::vector<DamageOption> optionsOf(std::vector<base::Json> groups) {
  return monsterDamageOptions(*monsterEntry("Claw", std::move(groups)).attack());
}

// Makes a creature that holds one condition, "Cursed", with the given effects. That name is what
// later shows up in roll titles and as the name of extra damage.
rules::ConditionEffects monsterConditions(const char* effectsJson) {
  rules::ConditionLibrary library;
  library.emplace("cursed", rules::ConditionSource{rules::ConditionData::fromJson(base::Json::parse(effectsJson)), "Cursed"});
  const rules::CreatureCondition held[] = {{"cursed", std::nullopt}};
  return rules::ConditionEffects::ofData(held, library);
}

TEST(MonsterDamageOptionsTest, GroupsBecomeOptionsNamedByConditionOrTypes) {
  const std::vector<DamageOption> options =
      optionsOf({monsterGroup({monsterPart("1d8 + 2", "PIERCING")}),
                 monsterGroup({monsterPart("2d6", "FIRE")}, "against a prone target"),
                 monsterGroup({monsterPart("1d6", "SLASHING"), monsterPart("1d4", "SLASHING"), monsterPart("1d6", "FIRE")}),
                 monsterGroup({monsterPart("1d4")})});
  // Four groups just fit the limit. The third has two slashing parts and a fire part: no single
  // type fits, so it is named by its types, each listed once. The fourth has no type either, but a
  // single part gets no name.
  ASSERT_EQ(options.size(), 4u);
  EXPECT_FALSE(options[0].name());
  EXPECT_EQ(options[0].damageType(), "PIERCING");
  EXPECT_EQ(options[0].expression(), "1d8+2");
  EXPECT_EQ(options[1].name(), "Against a prone target");
  EXPECT_EQ(options[1].damageType(), "FIRE");
  EXPECT_EQ(options[2].name(), "Slashing + Fire");
  EXPECT_FALSE(options[2].damageType());
  EXPECT_EQ(options[2].expression(), "1d6+1d4+1d6");
  EXPECT_FALSE(options[3].name());
  EXPECT_FALSE(options[3].damageType());
  // Extras come from conditions, and those are added in damageOf, not here.
  for (const DamageOption& option : options) EXPECT_TRUE(option.extra().empty());
}

TEST(MonsterDamageOptionsTest, AtMostFourGroupsEmptyOnesSkippedLongNamesCutAndBadDiceThrow) {
  const std::string sixty(60, 'x');
  const std::vector<DamageOption> options =
      optionsOf({monsterGroup({}), monsterGroup({monsterPart("1d4", "COLD")}, sixty.c_str()),
                 monsterGroup({monsterPart("1d4", "COLD")}, ""), monsterGroup({monsterPart("1d6", "COLD")}),
                 monsterGroup({monsterPart("1d8", "COLD")})});
  ASSERT_EQ(options.size(), 3u) << "the fifth group is never offered, the empty one skipped";
  // Sixty letters are cut to 50 units: the capital X, 48 more and the ellipsis.
  EXPECT_EQ(options[0].name(), "X" + std::string(48, 'x') + "…");
  EXPECT_FALSE(options[1].name()) << "an empty condition names nothing";
  // The empty first group still uses up one of the four places, so the list ends with 1d6 and the
  // 1d8 group is left out.
  EXPECT_EQ(options[2].expression(), "1d6");
  EXPECT_TRUE(optionsOf({}).empty());
  // "1d" lacks its number of sides, and the exception reaches the caller, since the toast belongs
  // to damageOf.
  EXPECT_THROW(optionsOf({monsterGroup({monsterPart("1d")})}), protocol::DiceNotationException);
}

// Gail's campaign, live; a GM's stat block rolls for "Goblin".
class MonsterRollsOnService : public testing_support::LocalServiceUsers {
 protected:
  MonsterRollsOnService() {
    campaign = await(gail().read(campaignRepositoryProvider)->create("Ash")).id();
    // The route takes ownership of the widget; the fixture keeps a plain pointer and must not
    // delete it.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    keepWatching(gail(), campaignSessionProvider(campaign));
    // The history stays watched for the whole test because newest() and the check for no rolls
    // read from it.
    keepWatching(gail(), rollHistoryProvider(campaign));
    // The tests start with the session live, so their rolls are made while the connection is up.
    EXPECT_TRUE(waitUntil(
        [&] { return gail().read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live; }));
  }
  // The source of held keys is set outside the fixture, so a Shift left in place would reach the
  // tests that follow.
  ~MonsterRollsOnService() override { setHeldModifiersSource({}); }
  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  // Each call makes a fresh object, but all share the key "token-1" and with it the same mode and
  // visibility.
  MonsterRolls goblin(rules::ConditionEffects effects = rules::ConditionEffects::none()) {
    return MonsterRolls(home, gail(), campaign, QStringLiteral("token-1"), QStringLiteral("Goblin"), std::move(effects));
  }
  QString toastShown() {
    const BrindleToast* toast = BrindleToast::current(home);
    return toast ? toast->message() : QString();
  }
  // The newest roll of the campaign's history.
  std::optional<protocol::DiceRoll> newest(std::size_t count) {
    // Waits for the exact number of rolls: with fewer, the front entry could still be the roll
    // before. When the wait runs out the result is none, and the caller's assertion fails.
    if (!waitUntil([&] {
          const auto& list = gail().read(rollHistoryProvider(campaign)).value();
          return list && list->size() == count;
        })) {
      return std::nullopt;
    }
    return gail().read(rollHistoryProvider(campaign)).value()->rolls().front();
  }

  QString campaign;
  KitTestWindow kit{{800, 600}};
  QWidget* home = new QWidget;
};

TEST_F(MonsterRollsOnService, KeysConditionsAndTheStatBlocksSettingsShapeTheD20Roll) {
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  std::optional<protocol::DiceRoll> shift = await(goblin().d20(2, RollKind::check, QStringLiteral("Strength")));
  ASSERT_TRUE(shift);
  // Shift gives advantage: two d20, the highest kept, plus the bonus of 2.
  EXPECT_EQ(shift->expression(), "2d20kh1+2");
  EXPECT_EQ(shift->visibility(), RollVisibility::gm) << "a GM's stat block rolls for the GMs";
  EXPECT_EQ(shift->label()->characterName(), "Goblin");
  EXPECT_FALSE(shift->label()->characterId());

  // Shift against the condition's disadvantage: a plain die; the penalty comes off and is noted.
  const rules::ConditionEffects weak = monsterConditions(R"({"effects":[
      {"type":"rollMode","mode":"DISADVANTAGE","rolls":["CHECK"]},{"type":"d20Penalty","amount":2}]})");
  std::optional<protocol::DiceRoll> both = await(goblin(weak).d20(5, RollKind::skill, QStringLiteral("Stealth")));
  ASSERT_TRUE(both);
  // The condition speaks of checks, and a skill roll counts as one, so its disadvantage cancels
  // Shift. The bonus is 5 - 2 = 3.
  EXPECT_EQ(both->expression(), "1d20+3");
  EXPECT_EQ(both->label()->title(), "Stealth (\u22122: Cursed)");

  // Lets go of Shift, so that the mode set in the stat block's settings decides from here on.
  setHeldModifiersSource([] { return Qt::KeyboardModifiers(); });
  auto& settings = gail().read(statBlockRollSettingsProvider(QStringLiteral("token-1")).notifier());
  settings.setMode(rules::RollMode::advantage);
  settings.setVisibility(RollVisibility::public_);
  std::optional<protocol::DiceRoll> initiative = await(goblin(weak).d20(2, RollKind::initiative, QStringLiteral("Initiative")));
  ASSERT_TRUE(initiative);
  // The bonus of 2 less the penalty of 2 is 0, which leaves no number behind the die.
  EXPECT_EQ(initiative->expression(), "1d20") << "advantage and the condition's disadvantage cancel";
  EXPECT_EQ(initiative->visibility(), RollVisibility::public_);
  // The roll used up the advantage, and the setting is back to normal.
  EXPECT_EQ(gail().read(statBlockRollSettingsProvider(QStringLiteral("token-1"))).mode(), rules::RollMode::normal);

  // A condition's bonus that is not dice stops the roll and keeps the one-shot mode.
  settings.setMode(rules::RollMode::advantage);
  // Each bonus is valid dice; five of four terms each pass the 20 terms of one roll.
  std::string many = R"({"effects":[)";
  // The five bonuses make 20 terms by themselves, and the d20 is one more.
  for (int i = 0; i < 5; ++i) many += std::string(i ? "," : "") + R"({"type":"d20Bonus","amount":"1d4+1d4+1d4+1d4"})";
  const rules::ConditionEffects odd = monsterConditions((many + "]}").c_str());
  EXPECT_FALSE(await(goblin(odd).d20(2, RollKind::check, QStringLiteral("Strength"))));
  EXPECT_TRUE(toastShown().startsWith(QStringLiteral("A condition's bonus: "))) << toastShown().toStdString();
  // The roll failed while its expression was being built, before the mode is spent.
  EXPECT_EQ(gail().read(statBlockRollSettingsProvider(QStringLiteral("token-1"))).mode(), rules::RollMode::advantage);
}

TEST_F(MonsterRollsOnService, DamageOfAddsTheConditionsExtrasAndBadDiceAreAToast) {
  // The second bonus names no kind of attack and still applies, so the bite carries two extras, in
  // the order of the effects.
  const rules::ConditionEffects burning = monsterConditions(R"({"effects":[
      {"type":"damageBonus","amount":"+1d4","damageType":"FIRE","attacks":"WEAPON"},{"type":"damageBonus","amount":"2","damageType":"COLD"}]})");
  const rules::StatBlockEntry bite = monsterEntry("Bite", {monsterGroup({monsterPart("2d4+2", "PIERCING")})});
  const auto options = goblin(burning).damageOf(bite);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->size(), 1u);
  ASSERT_EQ((*options)[0].extra().size(), 2u);
  EXPECT_EQ((*options)[0].extra()[0].damageType(), "FIRE");
  EXPECT_EQ((*options)[0].extra()[0].name(), "Cursed");

  const rules::StatBlockEntry broken = monsterEntry("Tail", {monsterGroup({monsterPart("2d")})});
  EXPECT_FALSE(goblin().damageOf(broken));
  EXPECT_TRUE(toastShown().startsWith(QStringLiteral("Tail's damage: ")));
  // Two ways to send nothing: damage dice that cannot be read stop the whole attack, and index 3
  // is past the bite's single option.
  await(goblin().attack(broken));
  await(goblin().damage(bite, 3));
  // Gives a roll sent by mistake time to reach the history before it is checked.
  QTest::qWait(50);
  EXPECT_FALSE(gail().read(rollHistoryProvider(campaign)).value().value_or(RollList()).size()) << "nothing rolled";
}

// End to end: an attack with two damage options, then its damage from the tile's button.
TEST_F(MonsterRollsOnService, AnAttacksDamageFromItsTileCarriesTheAttackAndDoublesAfterANatural20) {
  const rules::StatBlockEntry scimitar =
      monsterEntry("Scimitar", {monsterGroup({monsterPart("1d6+2", "SLASHING")}),
                                monsterGroup({monsterPart("1d6+2", "SLASHING"), monsterPart("1d6", "FIRE")}, "while burning")});
  // The tile's callback passes no visibility to rollDamage, so finding "self" on the damage roll
  // shows that it came from the attack.
  gail().read(statBlockRollSettingsProvider(QStringLiteral("token-1")).notifier()).setVisibility(RollVisibility::self);
  // Seeded dice repeat from run to run, so a natural 20 turns up within the 60 tries each time or
  // not at all.
  local.seedDice(11);
  std::optional<protocol::DiceRoll> attack;
  // made is both the number of the attack and the size the history must reach, so every attack is
  // awaited before the next. The loop ends at the first critical.
  for (std::size_t made = 1; made <= 60 && !(attack && attack->result().critical()); ++made) {
    await(goblin().attack(scimitar));
    attack = newest(made);
    ASSERT_TRUE(attack);
  }
  ASSERT_TRUE(attack && attack->result().critical()) << "the seed makes a natural 20";
  EXPECT_EQ(attack->label()->kind(), RollKind::attack);
  ASSERT_EQ(attack->label()->damage().size(), 2u);
  // This group has two damage types, yet its condition gives the name.
  EXPECT_EQ(attack->label()->damage()[1].name(), "While burning");
  EXPECT_EQ(attack->visibility(), RollVisibility::self);

  std::optional<protocol::DiceRoll> damage;
  // The callback works on the test's locals by reference, so they must outlive its coroutine; the
  // wait below holds the test until damage is set.
  RollTile tile(*attack, [&](DamageOption option) -> QCoro::Task<std::optional<protocol::DiceRoll>> {
    std::optional<protocol::DiceRoll> made = co_await rollDamage(home, gail(), campaign, *attack, std::move(option));
    damage = made;
    co_return made;  // QCoro moves what it returns: never the test's own copy
  });
  testing_support::saveSnapshot(tile, QStringLiteral("roll-tile-monster-critical"));
  // The button is found by its object name, which contains the option's name.
  auto* button = tile.findChild<BrindleButton*>(QStringLiteral("damage-While burning"));
  ASSERT_TRUE(button);
  // The label marks the critical but shows the dice as written, not yet doubled.
  EXPECT_EQ(button->label(), QStringLiteral("Critical · While burning · 1d6+2+1d6"));
  button->press();
  ASSERT_TRUE(waitUntil([&] { return damage.has_value(); }));
  EXPECT_EQ(damage->label()->attackRollId(), attack->id());
  EXPECT_EQ(damage->visibility(), RollVisibility::self);
  EXPECT_TRUE(damage->label()->critical());
  // A critical doubles the dice and not the flat number: 1d6+2+1d6 becomes 2d6+2+2d6.
  EXPECT_EQ(damage->expression(), "2d6+2+2d6");
  EXPECT_EQ(damage->label()->title(), "Scimitar");
  EXPECT_EQ(damage->label()->characterName(), "Goblin");
  RollTile shown(*damage);
  // The text joins the attack's title with the kind of roll and the critical mark.
  EXPECT_EQ(RollTile::purpose(*damage), QStringLiteral("Scimitar damage (critical)"));
}

}  // namespace
}  // namespace app
