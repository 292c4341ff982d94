/*
 * Turns a click on a monster's bonus or damage into a roll for the campaign's log. The members
 * d20, attack and damage pass a copy of the whole object to a static coroutine, so a roll that
 * waits for an answer does not depend on the object it was started from. An attack first gets its
 * options from damageOf and then goes through d20, which sends them along in the label. A damage
 * click picks one of the same options and hands it to rollDamage. Dice that cannot be read end in
 * a toast, and nothing is sent.
 */
#include "vtt_app/dice/monster_rolls.h"

#include "vtt_app/dice/clip_text.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_protocol/dice_notation.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/d20_test.h"
#pragma pop_macro("slots")

namespace app {

namespace {

// Passes the length along, since a string_view need not end in a null character.
QString monsterText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Skill and initiative rolls fall through to check, so a condition's disadvantage on checks also
// reaches a Stealth roll.
rules::D20Test monsterTestOf(protocol::RollKind kind) {
  if (kind == protocol::RollKind::attack) return rules::D20Test::attack;
  if (kind == protocol::RollKind::save) return rules::D20Test::save;
  return rules::D20Test::check;
}

}  // namespace

// The container is kept by address and must still exist when a waiting roll goes on. The widget
// may go earlier: its QPointer then turns null.
MonsterRolls::MonsterRolls(QPointer<QWidget> context, platform::ProviderContainer& ref, QString campaignId,
                           QString settingsKey, QString name, rules::ConditionEffects effects,
                           RollErrorWording describeError)
    : _context(std::move(context)),
      _ref(&ref),
      _campaignId(std::move(campaignId)),
      _settingsKey(std::move(settingsKey)),
      _name(std::move(name)),
      _effects(std::move(effects)),
      _describeError(std::move(describeError)) {}

RollSettings MonsterRolls::settings() const { return _ref->read(statBlockRollSettingsProvider(_settingsKey)); }

rules::RollMode MonsterRolls::modeNow() const { return rollModeNow(settings().mode()); }

QCoro::Task<std::optional<protocol::DiceRoll>> MonsterRolls::d20(int bonus, protocol::RollKind kind, QString title,
                                                                 std::optional<rules::Ability> ability,
                                                                 std::vector<protocol::DamageOption> damage) const {
  return rollD20(*this, bonus, kind, std::move(title), ability, std::move(damage));
}

QCoro::Task<> MonsterRolls::attack(rules::StatBlockEntry entry) const { return rollAttack(*this, std::move(entry)); }

QCoro::Task<> MonsterRolls::damage(rules::StatBlockEntry entry, std::size_t index, bool critical) const {
  return rollDamageAt(*this, std::move(entry), index, critical);
}

std::optional<std::vector<protocol::DamageOption>> MonsterRolls::damageOf(const rules::StatBlockEntry& entry) const {
  // None tells the callers to stop. An empty list is different: an attack without damage groups
  // still gets its d20 roll.
  if (!entry.attack()) return std::nullopt;
  // Every monster attack counts as a weapon attack for the conditions' bonuses.
  const std::vector<protocol::ExtraDamage> conditions = typedExtras(_effects.damageBonuses(true));
  std::vector<protocol::DamageOption> options;
  try {
    options = monsterDamageOptions(*entry.attack());
  } catch (const protocol::DiceNotationException& error) {
    // Without the widget there is no place for the toast, but the result is none either way.
    if (_context) {
      BrindleToast::show(_context, monsterText(entry.name()) + QStringLiteral("'s damage: ") + monsterText(error.message()));
    }
    return std::nullopt;
  }
  std::vector<protocol::DamageOption> withConditions;
  withConditions.reserve(options.size());
  for (const protocol::DamageOption& option : options) {
    std::vector<protocol::ExtraDamage> extra = option.extra();
    // Each option gets all the conditions' extras, because a damage click rolls just one option.
    // With two options and a +1d4 bonus, both carry the 1d4.
    extra.insert(extra.end(), conditions.begin(), conditions.end());
    withConditions.emplace_back(option.name(), option.expression(), option.damageType(), std::move(extra));
  }
  return withConditions;
}

QCoro::Task<std::optional<protocol::DiceRoll>> MonsterRolls::rollD20(MonsterRolls rolls, int bonus, protocol::RollKind kind,
                                                                     QString title, std::optional<rules::Ability> ability,
                                                                     std::vector<protocol::DamageOption> damage) {
  // The keys are read at the click, before any question.
  const rules::RollMode mode = rolls.modeNow();
  const rules::ConditionRoll roll = rolls._effects.roll(monsterTestOf(kind), ability);
  // When a condition makes the save fail outright, the user is asked first. Declining ends the
  // roll with none and leaves the one-shot mode unspent.
  if (!roll.failSaveSources().empty()) {
    const QString asked = (ability ? monsterText(rules::label(*ability)) : title) + QStringLiteral(" saving throw");
    if (!co_await rollFailedSaveAnyway(rolls._context, asked, roll)) co_return std::nullopt;
  }
  // The widget can disappear while the question is open, so the pointer is tested again after the
  // wait.
  if (!rolls._context) co_return std::nullopt;
  std::string expression;
  try {
    // The penalty comes off the bonus here: 5 with a penalty of 2 becomes "+3". The chosen mode is
    // weighed against the conditions' own, so advantage and disadvantage cancel to a plain die.
    expression = d20Roll(bonus - roll.penalty(), roll, conditionedMode(mode, roll));
  } catch (const protocol::DiceNotationException& error) {
    BrindleToast::show(rolls._context, QStringLiteral("A condition's bonus: ") + monsterText(error.message()));
    co_return std::nullopt;
  }
  // Spends the one-shot mode. It comes after the expression was built, so a bonus that fails above
  // keeps the user's advantage for the next try.
  rolls._ref->read(statBlockRollSettingsProvider(rolls._settingsKey).notifier()).rolled();
  protocol::RollLabel label(kind, titleWithPenalty(title.toStdString(), roll), std::nullopt, rolls._name.toStdString(),
                            std::move(damage));
  co_return co_await sendRoll(rolls._context, *rolls._ref, rolls._campaignId, std::move(expression), std::move(label),
                              rolls.settings().visibility(), rolls._describeError);
}

QCoro::Task<> MonsterRolls::rollAttack(MonsterRolls rolls, rules::StatBlockEntry entry) {
  if (!entry.attack()) co_return;
  // The damage is read before the d20 is rolled, so unreadable damage dice stop the attack as
  // well, with damageOf's toast as the only sign.
  std::optional<std::vector<protocol::DamageOption>> options = rolls.damageOf(entry);
  if (!options) co_return;
  co_await rolls.d20(entry.attack()->bonus(), protocol::RollKind::attack, monsterText(entry.name()), std::nullopt,
                     std::move(*options));
}

QCoro::Task<> MonsterRolls::rollDamageAt(MonsterRolls rolls, rules::StatBlockEntry entry, std::size_t index, bool critical) {
  std::optional<std::vector<protocol::DamageOption>> options = rolls.damageOf(entry);
  // The index counts the options, not the entry's groups: when the first group has no parts, index
  // 0 is the second group.
  if (!options || index >= options->size()) co_return;
  // Read before the first wait, so it is the Shift key at the click that counts.
  const bool asCritical = critical || heldModifiers().testFlag(Qt::ShiftModifier);
  co_await rollDamage(rolls._context, *rolls._ref, rolls._campaignId, std::nullopt, rolls._name.toStdString(), asCritical,
                      (*options)[index], entry.name(), rolls.settings().visibility(), std::nullopt, rolls._describeError);
}

std::vector<protocol::DamageOption> monsterDamageOptions(const rules::MonsterAttack& attack) {
  std::vector<protocol::DamageOption> options;
  const std::vector<rules::MonsterDamage>& groups = attack.damage();
  // The limit counts the groups looked at, not the options made: an empty first group followed by
  // four full ones gives three options.
  for (std::size_t i = 0; i < groups.size() && i < maxMonsterDamageOptions; ++i) {
    const rules::MonsterDamage& group = groups[i];
    if (group.parts().empty()) continue;
    std::optional<std::string> damageType;
    if (const std::optional<rules::DamageType> type = group.damageType()) damageType = std::string(rules::jsonText(*type));
    // Canonical form drops the spaces, "1d8 + 2" becoming "1d8+2". A group with bad dice throws
    // out of the loop, so the attack then offers no options at all.
    options.emplace_back(optionName(group), protocol::DiceNotation::canonical(group.expression()), std::move(damageType));
  }
  return options;
}

std::optional<std::string> optionName(const rules::MonsterDamage& group) {
  QString name;
  // A condition wins over the type labels even when it is empty: the name then stays empty and the
  // group has none.
  if (group.condition()) {
    name = monsterText(*group.condition());
    if (!name.isEmpty()) name = name.left(1).toUpper() + name.mid(1);
  } else if (!group.damageType() && group.parts().size() > 1) {
    name = monsterText(group.typeLabel());
  }
  if (name.isEmpty()) return std::nullopt;
  return clipText(name, 50).toStdString();
}

}  // namespace app
