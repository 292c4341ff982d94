#pragma once
// A click on a monster's bonus made into a roll in the campaign's dice log: checks, saves, skills,
// initiative and attacks as d20 rolls, and an attack's damage. The creature's conditions, the stat block's
// roll mode (or the keys held at the click) and its roll visibility apply; the sheet rolls send it. Made for
// one click and dropped: the rolls copy what they need before they wait.
//
//   MonsterRolls rolls(view, container, campaignId, tokenId, QStringLiteral("Goblin"), effects);
//   platform::detach(rolls.attack(entry), "Rolling an attack", sink);
//   rolls.damageOf(entry);   // the options with the conditions' extra damage, or none after a toast
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_protocol/dice_roll.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/ability.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/monster_attack.h"
#pragma pop_macro("slots")

namespace app {

// At most this many damage groups of an attack are offered.
inline constexpr std::size_t maxMonsterDamageOptions = 4;

class MonsterRolls {
 public:
  // `settingsKey` keys the stat-block roll settings: the token's id, "player:<id>" for a player's own
  // creature. `name` is the roller's name on every label.
  MonsterRolls(QPointer<QWidget> context, platform::ProviderContainer& ref, QString campaignId, QString settingsKey,
               QString name, rules::ConditionEffects effects = rules::ConditionEffects::none(),
               RollErrorWording describeError = {});

  // A d20 test of `kind` (check, save, skill, initiative, attack): the roll sent, or none when nothing was.
  QCoro::Task<std::optional<protocol::DiceRoll>> d20(int bonus, protocol::RollKind kind, QString title,
                                                     std::optional<rules::Ability> ability = std::nullopt,
                                                     std::vector<protocol::DamageOption> damage = {}) const;
  // The attack of an entry that has one, with its damage options in the label for the tile's buttons.
  QCoro::Task<> attack(rules::StatBlockEntry entry) const;
  // The option at `index` of the entry's damage; critical when asked or when Shift is held. Nothing past the end.
  QCoro::Task<> damage(rules::StatBlockEntry entry, std::size_t index, bool critical = false) const;
  // The entry's damage options, each with the conditions' extra damage after its own; none when the entry
  // has no attack or its dice are not notation (then after a toast).
  std::optional<std::vector<protocol::DamageOption>> damageOf(const rules::StatBlockEntry& entry) const;

  RollSettings settings() const;
  rules::RollMode modeNow() const;

 private:
  static QCoro::Task<std::optional<protocol::DiceRoll>> rollD20(MonsterRolls rolls, int bonus, protocol::RollKind kind,
                                                                QString title, std::optional<rules::Ability> ability,
                                                                std::vector<protocol::DamageOption> damage);
  static QCoro::Task<> rollAttack(MonsterRolls rolls, rules::StatBlockEntry entry);
  static QCoro::Task<> rollDamageAt(MonsterRolls rolls, rules::StatBlockEntry entry, std::size_t index, bool critical);

  QPointer<QWidget> _context;
  platform::ProviderContainer* _ref;
  QString _campaignId;
  QString _settingsKey;
  QString _name;
  rules::ConditionEffects _effects;
  RollErrorWording _describeError;
};

// The first 4 damage groups that have parts: their dice joined and canonical, the one type all parts share,
// named by `optionName`, no extras. Throws protocol::DiceNotationException for dice that are not notation.
std::vector<protocol::DamageOption> monsterDamageOptions(const rules::MonsterAttack& attack);
// The group's condition text with a capital first letter; else, for several parts of differing types, their
// type labels ("Slashing + Fire"); else none. At most 50 units: 49 and "…", by whole characters.
std::optional<std::string> optionName(const rules::MonsterDamage& group);

}  // namespace app
