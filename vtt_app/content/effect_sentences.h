#pragma once
// An effect of a finished entry as one plain sentence for its reader ("+1 Armor Class", "Resistance to
// Fire (while raging)", "Fly speed 60 ft."): numbers from amounts in the amount's own words ("your level",
// "the Rages column"), keys of resources and states as stored, conditions in brackets. An effect of a type
// the app does not know reads "Unknown effect: <type>".
//
// The builders below are shared with the editors' sentences, which word amounts their own way and keep
// their own texts otherwise.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/effect.h"

namespace app {

QString describeEffect(const rules::Effect& effect);

// Words an amount inside a sentence.
using AmountText = std::function<QString(const rules::Amount&)>;

// "+2 to damage, on 1 picked cantrip that deals Radiant damage"; "Nothing yet, on every spell".
QString describeSpellBonus(const rules::SpellBonusEffect& effect, const AmountText& amountText);
// "+1d6 fire or cold damage (twice the dice from level 11)"; dice text ending with " in" (a column) gives
// "damage dice".
QString describeExtraDice(const QString& dice, const std::vector<rules::DamageType>& damageTypes,
                          std::optional<int> diceAt);
// "level 8, 6 forms up to CR 1, flying allowed".
QString beastShapeRow(const rules::WildShapeRow& row);
// "Use DEX or WIS and the Martial Arts die with Unarmed Strikes while unarmored".
QString martialArtsText(const std::vector<rules::Ability>& abilities, const std::optional<std::string>& diceColumn,
                        rules::MartialArtsWeapons weapons);
// "short rest" or "long rest".
QString restWord(rules::Rest rest);

}  // namespace app
