#pragma once
// What the Companions tab and the active band do to a character: add, open, edit, summon and remove
// companions, change their hit points, learn and forget forms, and end a wild shape. Every write goes through
// the `CharactersController` of the sheet's home inside `guarded` (a failure is one toast while the list
// puts the character back); removals offer "Undo", whose write is guarded too. Each action takes the
// character as the sheet showed it and checks that the sheet is still shown after every wait.
//
//   platform::detach(SheetCompanionActions::add(sheet, character), "Adding a companion", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/companion_picker.h"
#include "vtt_app/characters/sheet/companions_tab.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app::characters {

class CharacterSheetSpread;

// A monster's read-only stat block (no conditions, no rolls), made by the part of the app that draws stat
// blocks; none until that part binds it, and then the dialog shows the monster's summary line alone.
using CompanionStatBlockView = std::function<QWidget*(const rules::ContentEntry& monster)>;
inline const platform::Provider<CompanionStatBlockView> companionStatBlockProvider{
    [](platform::Ref&) { return CompanionStatBlockView(); }};

// The library's monsters in use and those of `ownHomebrew` (the viewer's homebrew, when loaded; one of the
// same id replaces the library's), sorted by name; with `beastsOnly` only stat blocks whose type names a beast.
std::vector<rules::ContentEntry> offeredMonsters(const rules::ContentLibrary& library, const rules::ContentLibrary* ownHomebrew,
                                                 bool beastsOnly);
// The signed-in user's homebrew library when it is loaded; null while it loads or after it failed.
const rules::ContentLibrary* viewerHomebrewLibrary(platform::ProviderContainer& container);
// Why a monster cannot be a new form of the character: "Known", else the rules' problem; none when it can.
CompanionReason formReason(const Character& character, const std::optional<rules::FormRules>& rules);

struct SheetCompanionActions {
  using Sheet = QPointer<CharacterSheetSpread>;

  static QCoro::Task<> add(Sheet sheet, Character character);
  // Open: the table's companion panel when the sheet is docked, else the stat block dialog.
  static void open(Sheet sheet, CompanionRow row);
  static QCoro::Task<> act(Sheet sheet, Character character, CompanionRow row, CompanionAction action);
  static QCoro::Task<> changeHitPoints(Sheet sheet, Character character, CompanionRow row, HpChange change, int amount);
  static QCoro::Task<> learnForm(Sheet sheet, Character character, std::optional<rules::FormRules> rules, bool viewerIsGm);
  static QCoro::Task<> forgetForm(Sheet sheet, Character character, KnownFormRow row);
  // Ends the wild shape.
  static QCoro::Task<> revert(Sheet sheet, Character character);
  // The monster's stat block in a dialog keyed `key`, titled with its name, with "Close".
  static QCoro::Task<> showStatBlock(QWidget* context, platform::ProviderContainer& container, rules::ContentEntry monster,
                                     QString key);
};

}  // namespace app::characters
