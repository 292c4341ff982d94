#pragma once
// The rolls of one character, made fresh for every click from the sheet's state: a d20 test (check, save,
// skill, initiative) formed from the roll bar's mode, the keys held at the click, the token's conditions and
// the sheet's edges, labelled, and handed to the dice area's `sendRoll` (vtt_app/dice/sheet_rolls.h): a
// private roll on the service for a roster character, the campaign's realtime dice roll otherwise. The
// service rolls; nothing here does.
//
//   CharacterRolls rolls{sheetWidget, container, campaignId, character, sheet, effects, describeError};
//   rolls.d20(sheet.skill(rules::Skill::stealth), protocol::RollKind::skill, "Stealth", rules::Ability::dexterity);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"
#include "vtt_protocol/dice_roll.h"
#include "vtt_protocol/roll_label.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/quick_actions.h"
#pragma pop_macro("slots")

namespace app::characters {

struct CharacterRolls {
  QPointer<QWidget> context;
  platform::ProviderContainer* container = nullptr;
  std::optional<QString> campaignId;
  Character character;
  rules::CharacterSheet sheet;
  rules::ConditionEffects effects = rules::ConditionEffects::none();
  SheetErrorWording describeError = {};

  // The roll sent, or none when nothing was rolled (declined, malformed, failed, or the page went away).
  QCoro::Task<std::optional<protocol::DiceRoll>> d20(int bonus, protocol::RollKind kind, QString title,
                                                     std::optional<rules::Ability> ability = std::nullopt,
                                                     std::vector<protocol::DamageOption> damage = {},
                                                     bool disadvantaged = false) const;
  // Opens the spell's roll card with the roll mode held at the click, the settings' visibility and the
  // conditions of an attack; once it closes, a one-shot roll mode goes back to normal.
  QCoro::Task<> castSpell(rules::SheetSpell spell, rules::SheetSpellRoll roll) const;
  // Posts the cast to the campaign's chat (cast_posts.h); failures are toasts, the sheet never changes.
  QCoro::Task<> postCast(rules::SheetSpell spell, rules::CastSlot slot) const;
  // The attack's d20 roll with the first 4 damage options in its label; nothing when the roll settings' extra
  // damage is not dice notation (then "The extra damage: <message>").
  QCoro::Task<> attack(rules::SheetAttack attack) const;
  // The option at `index` of the attack's damage, critical when asked or with Shift held; nothing past the end.
  QCoro::Task<> damage(rules::SheetAttack attack, std::size_t index, bool critical = false) const;

  // The spell's damage: an attack spell's with the riders' and conditions' extras, critical when asked or with
  // Shift held; a save, healing or plain damage spell never critical and without extras.
  QCoro::Task<> spellDamage(rules::SheetSpell spell, rules::SheetSpellRoll roll, bool critical = false) const;
  // The riders' and the conditions' extras of a spell attack (not a weapon attack).
  std::vector<rules::AttackExtra> spellAttackExtras() const;

  // The attack's own extras switched on in the roll settings (typed as picked), the riders' extras that apply,
  // then the conditions' damage bonuses.
  std::vector<rules::AttackExtra> extrasFor(const rules::SheetAttack& attack) const;
  std::optional<std::vector<protocol::DamageOption>> damageOf(const rules::SheetAttack& attack,
                                                              const std::vector<rules::AttackExtra>& extras) const;
};

}  // namespace app::characters
