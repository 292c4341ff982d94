#pragma once
// How a roll started from a character sheet, a stat block or an initiative row becomes dice and is sent:
// the mode the keys held at the click give, the mode left once the conditions and the sheet's edges have had
// their say, the expression and the title with the conditions' penalty note; the damage options an attack or
// spell carries; a damage roll, normal or critical; the question before a save that fails outright. The
// service rolls every die; nothing here does, and nothing is kept between calls.
//
//   const rules::RollMode mode = rollModeNow(settings.mode());
//   const std::string dice = d20Roll(bonus - roll.penalty(), roll, conditionedMode(mode, roll));
//   co_await sendRoll(context, container, campaignId, dice, label, settings.visibility());
//   co_await rollDamage(context, container, campaignId, attackRoll, option);   // from the tile's button
//
// Every function that shows something takes the view that started the roll and shows nothing once it is
// gone; the sending ones never throw.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <Qt>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sheet/attack_extra.h"
#include "vtt_rules/sheet/sheet_attack.h"
#include "vtt_rules/sheet/sheet_spell.h"
#pragma pop_macro("slots")

namespace app {

// The one sentence for a failure (the app's `describeError`, which lives above this area). Without one, a
// service's or session's detail is shown as it comes and anything else as a fixed sentence.
using RollErrorWording = std::function<QString(const std::exception_ptr&)>;

// At most this many typed extras go with a damage option, and this many parts into one damage roll.
inline constexpr std::size_t maxTypedExtras = 5;
inline constexpr std::size_t maxDamageParts = 6;

// The modifier keys held now. Offscreen Qt reports none, so tests put their own source in place.
Qt::KeyboardModifiers heldModifiers();
// None puts the platform's source back.
void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> source);

// Shift gives advantage, else Alt disadvantage, else the stored mode; Shift wins when both are held.
rules::RollMode rollModeNow(rules::RollMode stored, Qt::KeyboardModifiers held);
// The same with the keys held at this moment (`heldModifiers`).
rules::RollMode rollModeNow(rules::RollMode stored);
// Advantage from the mode or any advantage source, disadvantage from the flag, the mode or any disadvantage
// source; both or neither cancel to normal.
rules::RollMode conditionedMode(rules::RollMode mode, const rules::ConditionRoll& roll, bool disadvantaged = false);
// The extra trimmed and appended: directly when it starts with a sign, else after "+"; nothing when empty.
std::string withExtra(std::string expression, std::string_view extra);
// "1d20", "2d20kh1" or "2d20kl1", the signed bonus (none for 0) and each condition bonus, canonical. Throws
// protocol::DiceNotationException for a bonus that is not dice notation.
std::string d20Roll(int bonus, const rules::ConditionRoll& roll, rules::RollMode mode);
// The title and " (<note>)" when the conditions change the roll, cut by whole characters to 100 with "…".
std::string titleWithPenalty(const std::string& title, const rules::ConditionRoll& roll);
// " (14 + 3)" for two or more terms (plain hyphen-minus: " (12 - 2)"), empty for fewer.
QString breakdown(const protocol::RollResult& result);
// The canonical expression, or none when it is not dice notation; other errors pass on.
std::optional<std::string> canonical(std::string_view expression);

// The extras' typed parts with a damage type and valid dice, named after the extra (at most 50 code units,
// whole characters), the type's name in upper case; the first 5.
std::vector<protocol::ExtraDamage> typedExtras(const std::vector<rules::AttackExtra>& extras);
// One option per damage line of the attack: its dice and every extra's dice, the summed flat bonuses, the
// player's extra damage text, canonical; named by the line's label, typed by its damage type. Throws
// protocol::DiceNotationException.
std::vector<protocol::DamageOption> damageOptions(const rules::SheetAttack& attack, std::string_view extraDamage,
                                                  const std::vector<rules::AttackExtra>& extras);
// Zero or one option: every part's dice joined; typed by the one type, or named "Fire + Cold" by several.
// Throws protocol::DiceNotationException.
std::vector<protocol::DamageOption> spellDamageOptions(const rules::SheetSpellRoll& roll,
                                                       const std::vector<rules::AttackExtra>& extras);

// "Fails: <conditions>" with "Close" and "Roll anyway": true only for "Roll anyway".
QCoro::Task<bool> rollFailedSaveAnyway(QPointer<QWidget> context, QString title, rules::ConditionRoll roll);

// With no campaign `rollPrivately`; else the campaign's roll function, the roll added to its history. Any
// failure is shown over `context` while it is there, and gives none.
QCoro::Task<std::optional<protocol::DiceRoll>> sendRoll(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                        std::optional<QString> campaignId, std::string expression,
                                                        protocol::RollLabel label, protocol::RollVisibility visibility,
                                                        RollErrorWording describeError = {});
// POST "api/rolls": the toast "<heading>: <total><breakdown>" and a local roll seen by the user alone, with
// empty ids, in no roll history.
QCoro::Task<std::optional<protocol::DiceRoll>> rollPrivately(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                             std::string expression, protocol::RollLabel label,
                                                             RollErrorWording describeError = {});

// One damage option rolled: the first set of dice maximised for a critical hit in a campaign whose rule says
// so, else doubled; the option and at most 5 extras as labelled parts, those that break the notation's
// limits together dropped from the end with a toast naming them.
QCoro::Task<std::optional<protocol::DiceRoll>> rollDamage(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                          std::optional<QString> campaignId,
                                                          std::optional<std::string> characterId,
                                                          std::optional<std::string> characterName, bool critical,
                                                          protocol::DamageOption option, std::string title,
                                                          protocol::RollVisibility visibility,
                                                          std::optional<std::string> attackRollId = std::nullopt,
                                                          RollErrorWording describeError = {});
// The damage of a labelled attack roll: its title, character and visibility, critical when it rolled a
// critical and no fumble, and its id as the damage's attack roll id.
QCoro::Task<std::optional<protocol::DiceRoll>> rollDamage(QPointer<QWidget> context, platform::ProviderContainer& ref,
                                                          std::optional<QString> campaignId,
                                                          protocol::DiceRoll attackRoll, protocol::DamageOption option,
                                                          RollErrorWording describeError = {});

}  // namespace app
