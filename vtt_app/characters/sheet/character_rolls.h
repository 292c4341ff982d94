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
};

}  // namespace app::characters
