/*
 * Checks the roll preferences through a real provider container: what new settings start with, how
 * long each choice lasts and which calls count as a change. Tests take a notifier from `settings`,
 * call its setters and compare the state with what `toldFor` has counted. The last test covers the
 * free-roll visibility of campaigns, which has its own provider.
 */
#include "vtt_app/dice/roll_settings.h"

#include <gtest/gtest.h>

#include "vtt_app/dice/dice_providers.h"

namespace app {
namespace {

using protocol::RollVisibility;
using rules::RollMode;

// Each test gets its own fixture and so an empty container; nothing chosen in one test reaches
// another.
class RollSettingsTest : public ::testing::Test {
 protected:
  RollSettingsNotifier& settings(const QString& characterId) {
    return container.read(rollSettingsProvider(characterId).notifier());
  }
  // How often the character's settings told their listeners.
  int toldFor(const QString& characterId) {
    // The first call for a character only starts listening, so changes made before it are not
    // counted. Tests therefore take a count first and compare later ones with it.
    if (!listening.contains(characterId)) {
      listening.emplace(characterId, container.listen(rollSettingsProvider(characterId),
                                                      [this, characterId](const RollSettings&) { ++told[characterId]; }));
    }
    return told[characterId];
  }

  platform::ProviderContainer container;
  // Declared after the container, so the subscriptions are destroyed before it.
  std::map<QString, platform::Subscription> listening;
  std::map<QString, int> told;
};

TEST_F(RollSettingsTest, ANewCharacterStartsPlainAndEachStatBlockKeyByWhoseItIs) {
  const RollSettings& fresh = container.read(rollSettingsProvider(QStringLiteral("c1")));
  EXPECT_EQ(fresh.mode(), RollMode::normal);
  EXPECT_EQ(fresh.visibility(), RollVisibility::public_);
  EXPECT_TRUE(fresh.extraDamage().isEmpty());
  EXPECT_TRUE(fresh.extras().empty());
  EXPECT_TRUE(fresh.extraTypes().empty());

  EXPECT_EQ(playerRollsKey(QStringLiteral("t7")), QStringLiteral("player:t7"));
  // The last two keys hold the prefix in the middle or with a capital letter, and must not pass
  // for a player's key.
  const struct {
    QString key;
    RollVisibility starts;
  } keys[] = {{playerRollsKey(QStringLiteral("t7")), RollVisibility::public_},
              {QStringLiteral("goblin-3"), RollVisibility::gm},
              {QStringLiteral("monster:player:t7"), RollVisibility::gm},
              {QStringLiteral("Player:t7"), RollVisibility::gm}};
  for (const auto& each : keys) {
    EXPECT_EQ(container.read(statBlockRollSettingsProvider(each.key)).visibility(), each.starts) << each.key.toStdString();
  }
}

TEST_F(RollSettingsTest, AdvantageLastsOneRollAndEveryOtherChoiceStays) {
  RollSettingsNotifier& hero = settings(QStringLiteral("c1"));
  hero.setVisibility(RollVisibility::self);
  hero.setExtraDamage(QStringLiteral("1d6"));
  EXPECT_EQ(hero.setMode(RollMode::advantage).mode(), RollMode::advantage);
  // Taken after the three setters, so the count below can grow only through `rolled`.
  const int before = toldFor(QStringLiteral("c1"));
  hero.rolled();
  EXPECT_EQ(hero.state().mode(), RollMode::normal);
  EXPECT_EQ(toldFor(QStringLiteral("c1")), before + 1);
  hero.rolled();  // already normal
  EXPECT_EQ(toldFor(QStringLiteral("c1")), before + 1);
  EXPECT_EQ(hero.state().visibility(), RollVisibility::self);
  EXPECT_EQ(hero.state().extraDamage(), QStringLiteral("1d6"));

  // Kept for the container's life, per character.
  EXPECT_EQ(container.read(rollSettingsProvider(QStringLiteral("c1"))).visibility(), RollVisibility::self);
  // This read is the first for "c2", so it shows that a new character does not take over the
  // choices of "c1".
  EXPECT_EQ(container.read(rollSettingsProvider(QStringLiteral("c2"))).visibility(), RollVisibility::public_);
}

TEST_F(RollSettingsTest, TheFourSettersAlwaysReplaceTheStateAndExtraDamageOnlyWhenTheTextDiffers) {
  RollSettingsNotifier& hero = settings(QStringLiteral("c1"));
  hero.setExtra(QStringLiteral("Rage"), true);
  hero.setExtraType(QStringLiteral("Hex"), rules::DamageType::necrotic);
  hero.setExtraDamage(QStringLiteral("1d4"));
  // The cases run in this order on one notifier, each starting from what the one before left. All
  // but the last leave the content as it was, so a notification there comes from the replacement
  // alone.
  const struct {
    const char* what;
    std::function<void()> change;
    bool tells;
  } cases[] = {
      {"Rage on again", [&] { hero.setExtra(QStringLiteral("Rage"), true); }, true},
      {"Smite off while off", [&] { hero.setExtra(QStringLiteral("Smite"), false); }, true},
      {"the same mode", [&] { hero.setMode(RollMode::normal); }, true},
      {"the same visibility", [&] { hero.setVisibility(RollVisibility::public_); }, true},
      {"the same extra type", [&] { hero.setExtraType(QStringLiteral("Hex"), rules::DamageType::necrotic); }, true},
      {"the same extra damage", [&] { hero.setExtraDamage(QStringLiteral("1d4")); }, false},
      {"extra damage with a space", [&] { hero.setExtraDamage(QStringLiteral("1d4 ")); }, true},
  };
  for (const auto& each : cases) {
    // A copy shares the inner fields with the state, so `isSameAs` stays true until a setter
    // replaces them, even by equal content.
    const RollSettings before = hero.state();
    const int told = toldFor(QStringLiteral("c1"));
    each.change();
    EXPECT_EQ(toldFor(QStringLiteral("c1")), told + (each.tells ? 1 : 0)) << each.what;
    EXPECT_EQ(!hero.state().isSameAs(before), each.tells) << each.what;
  }
  // Switching "Smite" off while it was off must not have added it.
  EXPECT_EQ(hero.state().extras(), (std::set<QString>{QStringLiteral("Rage")}));
  EXPECT_EQ(hero.state().extraTypes().at(QStringLiteral("Hex")), rules::DamageType::necrotic);
  // A second type for the same name takes the place of the first.
  hero.setExtraType(QStringLiteral("Hex"), rules::DamageType::psychic);
  EXPECT_EQ(hero.state().extraTypes().at(QStringLiteral("Hex")), rules::DamageType::psychic);
  hero.setExtra(QStringLiteral("Rage"), false);
  EXPECT_TRUE(hero.state().extras().empty());
}

TEST_F(RollSettingsTest, EachCampaignRemembersItsOwnFreeRollVisibility) {
  container.read(rollVisibilityProvider(QStringLiteral("camp-a")).notifier()).pick(RollVisibility::gm);
  EXPECT_EQ(container.read(rollVisibilityProvider(QStringLiteral("camp-a"))), RollVisibility::gm);
  EXPECT_EQ(container.read(rollVisibilityProvider(QStringLiteral("camp-b"))), RollVisibility::public_);
}

}  // namespace
}  // namespace app
