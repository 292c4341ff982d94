#pragma once
// What the sheet opens that other parts of the app build: the character builder, level-up, moving a
// character, the entry and feature editors, the custom row and add-spell dialogs, the hand changes line and
// the campaign's recently used entries. Each is one function (or provider) here that answers none until the part it
// opens exists (or start-up fills it); the sheet offers nothing that leads to a none (no button, menu entry or fix).
//
//   if (const SheetBuilderOpener open = sheetBuilderOpener()) open(sheet, container, home, character, false);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"

namespace app::characters {

// The builder on a character; `featsStep` opens it on its feats step. A character without an id
// (`Character()`) starts a new one in that home.
using SheetBuilderOpener = std::function<void(QWidget* context, platform::ProviderContainer& container,
                                              const CharacterHome& home, const Character& character, bool featsStep)>;
SheetBuilderOpener sheetBuilderOpener();

// Level-up of a character.
using SheetLevelUpOpener = std::function<void(QWidget* context, platform::ProviderContainer& container,
                                              const CharacterHome& home, const Character& character)>;
SheetLevelUpOpener sheetLevelUpOpener();

// Chooses where a character goes (a campaign, or the roster), previews, confirms and moves it; true once it
// moved.
using SheetMover = std::function<QCoro::Task<bool>(QWidget* context, std::optional<QString> campaignId, QString characterId,
                                                   QString name, bool toRoster)>;
SheetMover sheetMover();

// The entry editor on a given row. It lives with the content editors, above this area: start-up fills the
// provider; none offers no "Edit…" on given rows.
using SheetEntryEditorOpener =
    std::function<void(QWidget* context, platform::ProviderContainer& container, const QString& characterId,
                       const QString& rowId, const CharacterHome& home, SheetRowKind kind)>;
inline const platform::Provider<SheetEntryEditorOpener> sheetEntryEditorProvider{
    [](platform::Ref&) { return SheetEntryEditorOpener{}; }};

// What the feature editor edits: a class, subclass, species or feat feature (`sourceId`, the entry the
// character has it from, and `featureKey`; `review`: on its differences), a custom feature (`customId`, with
// `onRemove` run once the dialog closed through its remove button), or, given neither, a new custom
// feature (`onAdded` with the new row's id).
struct SheetFeatureEdit {
  QString characterId;
  std::optional<QString> customId = std::nullopt;
  std::optional<QString> sourceId = std::nullopt;
  std::optional<QString> featureKey = std::nullopt;
  bool review = false;
  std::function<void(const QString& rowId)> onAdded = {};
  std::function<void()> onRemove = {};
};

// The feature editor lives with the content editors, above this area: start-up fills the provider; none
// offers no feature edits.
using SheetFeatureEditorOpener = std::function<void(QWidget* context, platform::ProviderContainer& container,
                                                    const CharacterHome& home, SheetFeatureEdit edit)>;
inline const platform::Provider<SheetFeatureEditorOpener> sheetFeatureEditorProvider{
    [](platform::Ref&) { return SheetFeatureEditorOpener{}; }};

// Marks a library entry as recently used in a campaign. The table's library keeps the list, above this
// area: start-up fills the provider; none records nothing.
using SheetRecentEntries =
    std::function<void(platform::ProviderContainer& container, const QString& campaignId, const QString& entryId)>;
inline const platform::Provider<SheetRecentEntries> sheetRecentEntriesProvider{
    [](platform::Ref&) { return SheetRecentEntries{}; }};

}  // namespace app::characters
