#pragma once
// What the sheet does when its character is played: spent uses, hit points, long and short rests and the
// initiative roll, and the header's whole-character actions (delete, clear rolled scores). Every write goes
// through the `CharactersController` of the sheet's home, read when the action runs, inside `guarded`: the
// change shows at once, and a failure is one toast while the list puts the character back. Each action
// takes the character as the sheet showed it when the user acted, and after every wait checks that the
// sheet is still shown before it touches it or asks the next question.
//
//   platform::detach(SheetPlay::longRest(sheet, character, *sheet->sheet()), "Resting", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <optional>

#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/hit_points.h"
#pragma pop_macro("slots")

namespace app::characters {

class CharacterSheetSpread;

// The character with these hit points stored: current none at (or above) the maximum, temporary as they are.
Character withStoredHitPoints(const Character& character, const rules::HitPoints& hitPoints);
// `hitPoints` after one change of the hit-point panel.
rules::HitPoints changedHitPoints(const rules::HitPoints& hitPoints, HpChange change, int amount);

struct SheetPlay {
  using Sheet = QPointer<CharacterSheetSpread>;

  // Whether the sheet still shows a character.
  static bool stillShown(const Sheet& sheet);

  // The play state of `character` saved (`endForm`: the wild-shape form ends with it).
  static QCoro::Task<> save(Sheet sheet, Character character, bool endForm = false);
  static QCoro::Task<> changeHitPoints(Sheet sheet, Character character, rules::HitPoints hitPoints, HpChange change,
                                       int amount);
  // "Long rest?", then everything back and the form ended.
  static QCoro::Task<> longRest(Sheet sheet, Character character, rules::CharacterSheet derived);
  // The hit dice to spend, their roll, then the short rest saved; nothing when the roll does not come back.
  static QCoro::Task<> shortRest(Sheet sheet, Character character, rules::CharacterSheet derived,
                                 rules::HitPoints hitPoints);
  // One roll at a time; the total goes to the table's initiative hook when the host gave one.
  static QCoro::Task<> rollInitiative(Sheet sheet, Character character, rules::CharacterSheet derived);

  // "Delete <name>?", then the character deleted and the sheet closed.
  static QCoro::Task<> deleteCharacter(Sheet sheet, Character character);
  // The clear-rolls question, then the character's rolled scores for its campaign cleared.
  static QCoro::Task<> clearRolls(Sheet sheet, Character character, std::optional<QString> playerName);
  // Moves the character (to a campaign, or `toRoster`); the sheet closes once it moved.
  static QCoro::Task<> move(Sheet sheet, Character character, bool toRoster);
};

}  // namespace app::characters
