/*
 * Turns one character's state at a click into dice requests. An attack collects its extras, builds
 * the damage options from them, adds their to-hit values and goes through the shared d20 step,
 * which mixes in conditions, edges and the roll mode before `sendRoll`. Damage uses the same
 * extras and options but goes to `rollDamage`, while a spell either opens its roll card or sends
 * its first damage option. The methods share the roll settings kept under the character's id, and
 * both a d20 roll and a closed spell card report back to them through `rolled()`.
 */
#include "vtt_app/characters/sheet/character_rolls.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_protocol/dice_notation.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/d20_test.h"
#include "vtt_rules/sheet/riders.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// A skill roll, like every kind other than attack and save, counts as a check, so it gets the
// edges and condition effects of checks.
rules::D20Test d20TestOf(protocol::RollKind kind) {
  if (kind == protocol::RollKind::attack) return rules::D20Test::attack;
  if (kind == protocol::RollKind::save) return rules::D20Test::save;
  return rules::D20Test::check;
}

}  // namespace

QCoro::Task<std::optional<protocol::DiceRoll>> CharacterRolls::d20(int bonus, protocol::RollKind kind, QString title,
                                                                   std::optional<rules::Ability> ability,
                                                                   std::vector<protocol::DamageOption> damage,
                                                                   bool disadvantaged) const {
  // Copies: the sheet may rebuild, or go, while the question is open.
  const QPointer<QWidget> page = context;
  // Held by reference across the awaits below, so the container must outlive the whole roll.
  platform::ProviderContainer& ref = *container;
  const QString characterId = character.id();
  auto& settings = ref.read(rollSettingsProvider(characterId).notifier());
  // The keys are read at the click, before any question.
  rules::RollMode mode = rollModeNow(ref.read(rollSettingsProvider(characterId)).mode(), heldModifiers());
  const rules::D20Test test = d20TestOf(kind);
  const rules::SheetEdges edges = sheet.edgesFor(test, ability);
  // The sheet's edges join the conditions' effects in one value, which the failed-save question,
  // the mode, the expression and the title all read.
  const rules::ConditionRoll roll = effects.roll(test, ability).withEdges({edges.advantages, edges.disadvantages});
  const std::optional<QString> campaign = campaignId;
  const QString name = character.name();
  const SheetErrorWording describe = describeError;
  // Conditions that make the save fail outright ask first. Declining ends here, before `rolled()`,
  // so a one-shot roll mode is still there for the next roll.
  if (!roll.failSaveSources().empty()) {
    const QString asked = (ability ? QString::fromUtf8(rules::label(*ability).data(), static_cast<qsizetype>(rules::label(*ability).size())) : title) + QStringLiteral(" saving throw");
    if (!co_await rollFailedSaveAnyway(page, asked, roll)) co_return std::nullopt;
  }
  // The pointer turns null if the page was destroyed while the question was open; there is then
  // nowhere to show a toast or the roll.
  if (!page) co_return std::nullopt;
  // The mode chosen at the click is only now combined with the conditions and the caller's own
  // disadvantage, such as that of armor on a stealth roll.
  mode = conditionedMode(mode, roll, disadvantaged);
  std::string expression;
  try {
    // The penalty comes off the flat bonus: +5 with a penalty of 2 is passed on as +3. A
    // condition's bonus that is not dice notation throws here, and nothing is sent.
    expression = d20Roll(bonus - roll.penalty(), roll, mode);
  } catch (const protocol::DiceNotationException& error) {
    BrindleToast::show(page, QStringLiteral("A condition's bonus to d20 rolls: ") + QString::fromStdString(error.message()));
    co_return std::nullopt;
  }
  // Called once the expression is known to be well formed, so a malformed bonus does not use up a
  // one-shot mode. It comes before the sending, so a roll that fails on the way has used it.
  settings.rolled();
  protocol::RollLabel label(kind, titleWithPenalty(title.toStdString(), roll), characterId.toStdString(), name.toStdString(),
                            std::move(damage));
  // The visibility is read at this point, not at the click, so a change made while the question
  // was open counts.
  co_return co_await app::sendRoll(page, ref, campaign, std::move(expression), std::move(label),
                                   ref.read(rollSettingsProvider(characterId)).visibility(), describe);
}

std::vector<rules::AttackExtra> CharacterRolls::extrasFor(const rules::SheetAttack& attack) const {
  const RollSettings settings = container->read(rollSettingsProvider(character.id()));
  std::vector<rules::AttackExtra> extras;
  for (const rules::AttackExtra& extra : attack.extras) {
    const QString name = QString::fromStdString(extra.name());
    // Extras are matched by name, so two extras of one attack with the same name share one switch
    // and one picked type.
    if (!settings.extras().contains(name)) continue;
    const auto picked = settings.extraTypes().find(name);
    extras.push_back(extra.pickedAs(picked == settings.extraTypes().end() ? std::nullopt
                                                                          : std::optional<rules::DamageType>(picked->second)));
  }
  const bool weapon = attack.kind == rules::AttackKind::weapon;
  // Riders come from the character's current uses and need no switch in the roll settings. The
  // weapon flag tells the rules which kind of attack asks.
  for (rules::AttackExtra& rider : rules::riderExtras(rules::activeRiders(sheet, character.uses()), weapon)) {
    extras.push_back(std::move(rider));
  }
  for (rules::AttackExtra& bonus : effects.damageBonuses(weapon)) extras.push_back(std::move(bonus));
  return extras;
}

std::optional<std::vector<protocol::DamageOption>> CharacterRolls::damageOf(
    const rules::SheetAttack& attack, const std::vector<rules::AttackExtra>& extras) const {
  const QString extraDamage = container->read(rollSettingsProvider(character.id())).extraDamage();
  try {
    // No value means the typed extra damage could not be read and the user was told, if the page
    // still exists. Callers must keep that apart from an empty list, which only means that there
    // is no damage to offer.
    return damageOptions(attack, extraDamage.toStdString(), extras);
  } catch (const protocol::DiceNotationException& error) {
    if (context) BrindleToast::show(context, QStringLiteral("The extra damage: ") + QString::fromStdString(error.message()));
    return std::nullopt;
  }
}

QCoro::Task<> CharacterRolls::attack(rules::SheetAttack attack) const {
  const CharacterRolls rolls = *this;  // the rolls outlive the click that made them
  const std::vector<rules::AttackExtra> extras = rolls.extrasFor(attack);
  std::optional<std::vector<protocol::DamageOption>> options = rolls.damageOf(attack, extras);
  // Unreadable extra damage stops the attack before its d20 is rolled, since the label carries the
  // damage options.
  if (!options) co_return;
  int toHit = attack.toHit;
  // The extras' to-hit values are summed onto the attack's own: +5 with extras of +2 and -1 rolls
  // at +6.
  for (const rules::AttackExtra& extra : extras) toHit += extra.toHit();
  if (options->size() > 4) options->erase(options->begin() + 4, options->end());
  co_await rolls.d20(toHit, protocol::RollKind::attack, QString::fromStdString(attack.name), std::nullopt,
                     std::move(*options));
}

QCoro::Task<> CharacterRolls::damage(rules::SheetAttack attack, std::size_t index, bool critical) const {
  const CharacterRolls rolls = *this;
  const bool asCritical = critical || heldModifiers().testFlag(Qt::ShiftModifier);
  const std::optional<std::vector<protocol::DamageOption>> options = rolls.damageOf(attack, rolls.extrasFor(attack));
  // The index counts in the full list, built afresh from the current settings, and not in the four
  // that an attack's label keeps. With six options, index 5 is still valid here.
  if (!options || index >= options->size()) co_return;
  platform::ProviderContainer& ref = *rolls.container;
  co_await rollDamage(rolls.context, ref, rolls.campaignId, rolls.character.id().toStdString(),
                      rolls.character.name().toStdString(), asCritical, (*options)[index], attack.name,
                      ref.read(rollSettingsProvider(rolls.character.id())).visibility(), std::nullopt, rolls.describeError);
}

std::vector<rules::AttackExtra> CharacterRolls::spellAttackExtras() const {
  std::vector<rules::AttackExtra> extras = rules::riderExtras(rules::activeRiders(sheet, character.uses()), false);
  for (rules::AttackExtra& bonus : effects.damageBonuses(false)) extras.push_back(std::move(bonus));
  return extras;
}

QCoro::Task<> CharacterRolls::spellDamage(rules::SheetSpell spell, rules::SheetSpellRoll roll, bool critical) const {
  const CharacterRolls rolls = *this;
  const bool attack = roll.kind == rules::SpellRollKind::meleeAttack || roll.kind == rules::SpellRollKind::rangedAttack;
  // Only attack spells can be critical, so holding Shift on a save or healing spell changes
  // nothing.
  const bool asCritical = attack && (critical || heldModifiers().testFlag(Qt::ShiftModifier));
  std::vector<protocol::DamageOption> options;
  try {
    options = spellDamageOptions(roll, attack ? rolls.spellAttackExtras() : std::vector<rules::AttackExtra>());
  } catch (const protocol::DiceNotationException& error) {
    if (rolls.context) BrindleToast::show(rolls.context, QStringLiteral("The extra damage: ") + QString::fromStdString(error.message()));
    co_return;
  }
  if (options.empty()) co_return;
  platform::ProviderContainer& ref = *rolls.container;
  // Only the first option is sent; others that the spell's roll may yield are dropped here.
  co_await rollDamage(rolls.context, ref, rolls.campaignId, rolls.character.id().toStdString(),
                      rolls.character.name().toStdString(), asCritical, std::move(options.front()), spell.name,
                      ref.read(rollSettingsProvider(rolls.character.id())).visibility(), std::nullopt, rolls.describeError);
}

QCoro::Task<> CharacterRolls::castSpell(rules::SheetSpell spell, rules::SheetSpellRoll roll) const {
  const QPointer<QWidget> page = context;
  if (!page) co_return;
  platform::ProviderContainer& ref = *container;
  const QString characterId = character.id();
  const RollSettings& settings = ref.read(rollSettingsProvider(characterId));
  // Fixed before the card opens, so keys released or pressed later do not change it.
  const rules::RollMode mode = rollModeNow(settings.mode(), heldModifiers());
  const rules::SheetEdges edges = sheet.edgesFor(rules::D20Test::attack);
  // Named, never braced inside the co_await: GCC 12 destroys the members of an aggregate built in a co_await's
  // expression twice.
  SpellRollOptions options{
      .conditions = effects.roll(rules::D20Test::attack, std::nullopt).withEdges({edges.advantages, edges.disadvantages}),
      .damageBonuses = effects.damageBonuses(false),
      .mode = mode,
      .visibility = settings.visibility(),
      .describeError = describeError};
  // After this await only local values are used, because the sheet may have been rebuilt by the
  // time the card closes.
  co_await showSpellRoll(page, ref, campaignId, character, std::move(roll), sheet, std::move(spell), std::move(options));
  // If the page went away under the card, the settings are left as they are.
  if (page) ref.read(rollSettingsProvider(characterId).notifier()).rolled();
}

}  // namespace app::characters
