#pragma once
// What the sheet does with its character's rows: giving a library entry (dropped on the sheet, or a spell
// picked in "Add a spell"), adding custom attacks and resources, editing a row in the editor that fits it,
// and removing rows with "Undo". Every write goes through the `CharactersController` of the sheet's home;
// after each wait the sheet is checked to be still shown before it is touched or a toast shows. A given or
// added row's tab shows and the row flashes.
//
//   platform::detach(SheetRowPlay::give(sheet, *sheet->character(), entry), "Giving", sink);
//   if (SheetRowPlay::canEdit(ref)) platform::detach(SheetRowPlay::edit(sheet, character, ref), "Editing", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include "platform/state/provider_container.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app::characters {

class CharacterSheetSpread;
enum class SheetTab;

// The tab that shows a given entry's row: Actions for a spell, Features for a feat, else Gear.
SheetTab givenEntryTab(rules::ContentKind kind);

// Whether a feat given as row `entryId` still has a choice to make: a decision under "granted/<entryId>/"
// that is not free text, not of languages or equipment, and not complete, in the build derived alone.
bool givenFeatHasOpenChoices(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                             const QString& entryId);

struct SheetRowPlay {
  using Sheet = QPointer<CharacterSheetSpread>;

  // Its tab first (a compact sheet expands unless that is Actions), then the gift, "<name> has <entry> now",
  // the row marked recently used in the campaign and flashed; a feat with choices left opens its editor.
  static QCoro::Task<> give(Sheet sheet, Character character, rules::ContentEntry entry);

  // Whether `edit` opens anything for this row now.
  static bool canEdit(platform::ProviderContainer& container, const SheetRowRef& ref);
  // The custom row's dialog, the feature editor, the builder's feats step or the entry editor.
  static QCoro::Task<> edit(Sheet sheet, Character character, SheetRowRef ref);
  // The custom attack or resource dialog, or the feature editor, on that row; nothing when the build no
  // longer has it.
  static QCoro::Task<> editCustom(Sheet sheet, Character character, SheetEditKind kind, QString rowId);

  // A given row through `removeSheetRow`, a custom one through `removeCustom`; both with "Undo".
  static QCoro::Task<> remove(Sheet sheet, Character character, SheetRowRef ref);
  // "Removed <name> from <character>" ("sheet-custom-removed") with "Undo", which puts the row back.
  static QCoro::Task<> removeCustom(Sheet sheet, Character character, SheetEditKind kind, QString rowId, QString name);

  // "Add a spell" over the library's spells in use, then the picked one given.
  static QCoro::Task<> addSpell(Sheet sheet, Character character, rules::CharacterSheet derived, bool canEdit);
  // The new resource or attack form; the saved row flashes on Actions.
  static QCoro::Task<> addResource(Sheet sheet, Character character);
  static QCoro::Task<> addAttack(Sheet sheet, Character character);
  // The feature editor on a new custom feature; the added row flashes on Features.
  static void addFeature(Sheet sheet, const Character& character);
};

}  // namespace app::characters
