/*
 * Carries out what a player does to the rows of a character sheet: giving, adding, editing and
 * removing them, mostly as coroutines that start from a weak pointer to the sheet. The entry
 * points choose the dialog, editor or notice that fits a row and hand the dialogs a save callback,
 * which comes back to the helpers here when it runs. Gifts and changes to custom rows go through
 * the controller of the sheet's home, and the pointer is tested again after a wait because the
 * sheet may have gone meanwhile. Undo alone keeps the container and campaign id, so it can run
 * without the sheet.
 */
#include "vtt_app/characters/sheet/sheet_row_play.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/entry_editor/sheet_row_removal.h"
#include "vtt_app/characters/sheet/add_spell_dialog.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/custom_row_dialogs.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_toast.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/derive/derive_sheet.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The provider is keyed by the campaign id, so a caller must pass the id of the sheet's own home;
// another id would address another home's characters.
CharactersController& rowPlayController(platform::ProviderContainer& container, const std::optional<QString>& campaignId) {
  return container.read(charactersProvider(campaignId).notifier());
}

// An unnamed character still makes a sentence, as in "Removed Bite from the character".
QString rowPlayName(const Character& character) {
  return character.name().isEmpty() ? QStringLiteral("the character") : character.name();
}

QString rowPlayText(const std::string& text) { return QString::fromStdString(text); }

// Puts a removed custom row back; a failure shows while the context still stands on a page.
QCoro::Task<> undoCustomRemoval(QPointer<QWidget> context, platform::ProviderContainer* container,
                                std::optional<QString> campaignId, QString characterId, RemovedCustomRow removed) {
  // This runs detached from a toast button with no dialog to catch an error, so a refused restore
  // is caught and shown here. With the context gone it ends quietly.
  try {
    CharactersController& controller = rowPlayController(*container, campaignId);
    QCoro::Task<AddedRow> restoring = controller.restoreCustom(std::move(characterId), std::move(removed));
    co_await std::move(restoring);
  } catch (...) {
    if (context) showError(context, std::current_exception());
  }
}

// The dialogs' saves: what they throw goes back to the dialog, which shows it.
QCoro::Task<> patchCustomRow(QPointer<CharacterSheetSpread> sheet, QString characterId, SheetEditKind kind, QString rowId,
                             base::Json patch) {
  // Throws instead of returning, because a normal end tells the dialog that the save went through
  // and lets it close.
  if (!sheet) throw std::runtime_error("The sheet is closed");
  CharactersController& controller = rowPlayController(sheet->container(), sheet->home().campaignId());
  QCoro::Task<Character> patching = controller.patchCustom(std::move(characterId), kind, std::move(rowId), std::move(patch));
  co_await std::move(patching);
}

// The added row's tab shows, and the row flashes, while the sheet is still shown.
void flashAddedRow(const QPointer<CharacterSheetSpread>& sheet, SheetTab tab, const QString& rowId) {
  // The tab is revealed before the flash, so the row is on view while it flashes.
  if (!SheetPlay::stillShown(sheet)) return;
  sheet->revealTab(tab);
  sheet->flash(rowId);
}

// Waits for the controller's answer because the id of the row to flash comes only with the
// returned `AddedRow`. The sheet pointer is a value in the coroutine frame, so it can be tested
// again after that wait.
QCoro::Task<> addResourceRow(QPointer<CharacterSheetSpread> sheet, QString characterId, CustomResourceValues values) {
  if (!sheet) throw std::runtime_error("The sheet is closed");
  CharactersController& controller = rowPlayController(sheet->container(), sheet->home().campaignId());
  QCoro::Task<AddedRow> adding = controller.addResource(std::move(characterId), values.max, values.name, values.recharge);
  const AddedRow added = co_await std::move(adding);
  flashAddedRow(sheet, SheetTab::actions, added.rowId);
}

// Takes the same path as a resource; custom attacks are listed on Actions too, so that tab is
// revealed.
QCoro::Task<> addAttackRow(QPointer<CharacterSheetSpread> sheet, QString characterId, rules::CustomAttack attack) {
  if (!sheet) throw std::runtime_error("The sheet is closed");
  CharactersController& controller = rowPlayController(sheet->container(), sheet->home().campaignId());
  QCoro::Task<AddedRow> adding = controller.addAttack(std::move(characterId), std::move(attack));
  const AddedRow added = co_await std::move(adding);
  flashAddedRow(sheet, SheetTab::actions, added.rowId);
}

// The dialogs' remove action: the row goes once the dialog has closed.
std::function<void()> removeCustomAction(const QPointer<CharacterSheetSpread>& sheet, const Character& character,
                                         SheetEditKind kind, const QString& rowId, const QString& name) {
  // Holds copies, because it may run after `editCustom` has ended and its parameters are gone. It
  // is a plain function, so it detaches the coroutine, and what escapes from that goes to the
  // "characters" sink.
  return [sheet, character, kind, rowId, name] {
    platform::detach(SheetRowPlay::removeCustom(sheet, character, kind, rowId, name), "Removing a custom row",
                     AppLog::shared().failureSink("characters"));
  };
}

}  // namespace

// A kind without a case of its own falls to Gear, and `give` then also expands a compact sheet for
// it, as it does for anything not on Actions.
SheetTab givenEntryTab(rules::ContentKind kind) {
  switch (kind) {
    case rules::ContentKind::spell:
      return SheetTab::actions;
    case rules::ContentKind::feat:
      return SheetTab::features;
    default:
      return SheetTab::gear;
  }
}

bool givenFeatHasOpenChoices(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                             const QString& entryId) {
  // The closing slash keeps rows apart: "drill" gives "granted/drill/", which does not match the
  // key "granted/drills/drill", while "drills" gives a prefix that does.
  const std::string prefix = "granted/" + entryId.toStdString() + "/";
  // Whether a decision is complete is known only once the sheet is derived; the result is kept in
  // a local so the decisions stay alive during the search.
  const rules::CharacterSheet derived = rules::deriveSheet(build, library);
  return std::any_of(derived.fields().decisions.begin(), derived.fields().decisions.end(), [&](const rules::Decision& d) {
    return d.key.starts_with(prefix) && d.kind != rules::DecisionKind::text && d.topic != rules::DecisionTopic::languages &&
           d.topic != rules::DecisionTopic::equipment && !d.isComplete();
  });
}

// Shows the tab before the request goes out, so the player sees at once where the row will land.
// The toast, the recent entry and the flash follow only after the controller's answer.
QCoro::Task<> SheetRowPlay::give(Sheet sheet, Character character, rules::ContentEntry entry) {
  if (!sheet) co_return;
  const SheetTab tab = givenEntryTab(entry.kind());
  // A compact floating sheet shows Actions alone.
  if (sheet->configuration().compact && tab != SheetTab::actions && sheet->configuration().onExpand) {
    // The callback is copied first because it may replace the sheet's configuration, and with it
    // the very function that is running.
    const std::function<void()> expand = sheet->configuration().onExpand;
    expand();
  }
  // Expanding runs the owner's code, which may close the sheet, so the pointer is tested a second
  // time.
  if (!sheet) co_return;
  sheet->revealTab(tab);
  CharactersController& controller = rowPlayController(sheet->container(), sheet->home().campaignId());
  std::optional<GivenRow> given;
  // The closure writes into `given` in this frame, which holds because the frame waits for
  // `guarded` before it goes on. The captures belong to the function object, not to the coroutine
  // it starts, so that object has to last until the task ends.
  std::function<QCoro::Task<>()> action = [&controller, &given, id = character.id(), entry]() -> QCoro::Task<> {
    given = co_await controller.give(id, entry);
  };
  co_await guarded(sheet.data(), std::move(action));
  // `given` is still empty when the request brought back no row; nothing is announced or flashed
  // then.
  if (!given || !SheetPlay::stillShown(sheet)) co_return;
  BrindleToast::show(sheet, givenNotice(*given, entry));
  // Recent entries are kept by campaign, so a gift on a sheet without one records nothing; nor
  // does it when the provider holds no callback.
  if (const std::optional<QString> campaignId = sheet->home().campaignId()) {
    if (const SheetRecentEntries recent = sheet->container().read(sheetRecentEntriesProvider)) {
      recent(sheet->container(), *campaignId, rowPlayText(entry.id()));
    }
  }
  sheet->flash(given->entryId);
  // Open choices are looked for only after a feat, and they cannot be derived without a library.
  if (entry.kind() != rules::ContentKind::feat || !sheet->library()) co_return;
  const SheetEntryEditorOpener openEditor = sheet->container().read(sheetEntryEditorProvider);
  // Uses the build that came back with the gift; `character` was copied before it and does not
  // have the new row.
  if (openEditor && givenFeatHasOpenChoices(given->character.build(), *sheet->library(), given->entryId))
    openEditor(sheet, sheet->container(), given->character.id(), given->entryId, sheet->home(), SheetRowKind::feat);
}

// Tests the reference in the same order as `edit`: custom row, feature key, no row id, given row.
// The two must change together, since a reference with both `editKind` and `rowId` is a custom row
// only because that test comes first.
bool SheetRowPlay::canEdit(platform::ProviderContainer& container, const SheetRowRef& ref) {
  const bool features = static_cast<bool>(container.read(sheetFeatureEditorProvider));
  // Custom attacks and resources have dialogs of their own and are editable without a registered
  // editor; a custom feature needs the feature editor.
  if (ref.editKind) return *ref.editKind != SheetEditKind::feature || features;
  if (ref.featureKey) return features;
  if (!ref.rowId) return static_cast<bool>(sheetBuilderOpener());
  return static_cast<bool>(container.read(sheetEntryEditorProvider));
}

// The openers are read when the edit runs, not when the row was built, and each may be empty, in
// which case nothing opens.
QCoro::Task<> SheetRowPlay::edit(Sheet sheet, Character character, SheetRowRef ref) {
  if (!sheet) co_return;
  if (ref.editKind) {
    if (!ref.rowId) co_return;
    QString rowId = *ref.rowId;
    co_await editCustom(sheet, std::move(character), *ref.editKind, std::move(rowId));
    co_return;
  }
  // For a feature the row id names its source, and the key picks the feature within that source.
  if (ref.featureKey) {
    if (const SheetFeatureEditorOpener open = sheet->container().read(sheetFeatureEditorProvider); open && ref.rowId)
      open(sheet, sheet->container(), sheet->home(),
           {.characterId = character.id(), .sourceId = *ref.rowId, .featureKey = *ref.featureKey});
    co_return;
  }
  if (!ref.rowId) {
    if (const SheetBuilderOpener open = sheetBuilderOpener()) open(sheet, sheet->container(), sheet->home(), character, true);
    co_return;
  }
  if (const SheetEntryEditorOpener open = sheet->container().read(sheetEntryEditorProvider); open && ref.rowKind)
    open(sheet, sheet->container(), character.id(), *ref.rowId, sheet->home(), *ref.rowKind);
}

// Looks the row up in the build it was given. `character` is a value in this frame, so the `build`
// reference and the iterators into it hold while a dialog is awaited.
QCoro::Task<> SheetRowPlay::editCustom(Sheet sheet, Character character, SheetEditKind kind, QString rowId) {
  if (!sheet) co_return;
  const std::string row = rowId.toStdString();
  const rules::CharacterBuild& build = character.build();
  switch (kind) {
    case SheetEditKind::resource: {
      const auto& resources = build.customResources();
      // A resource is matched by its `key()`, an attack or a feature by its `id()`; `rowId`
      // carries whichever belongs to the kind.
      const auto found = std::find_if(resources.begin(), resources.end(),
                                      [&](const rules::CustomResource& resource) { return resource.key() == row; });
      if (found == resources.end()) co_return;
      // Passing the present row makes this an edit; `addResource` passes `std::nullopt` for a new
      // one.
      std::optional<rules::CustomResource> resource = *found;
      CustomResourceSave save = [sheet, id = character.id(), rowId](CustomResourceValues values) {
        return patchCustomRow(sheet, id, SheetEditKind::resource, rowId, customResourcePatch(values));
      };
      std::function<void()> remove = removeCustomAction(sheet, character, kind, rowId, rowPlayText(found->name()));
      co_await showCustomResourceDialog(sheet, std::move(save), std::move(remove), std::move(resource));
      co_return;
    }
    case SheetEditKind::attack: {
      const auto& attacks = build.customAttacks();
      const auto found = std::find_if(attacks.begin(), attacks.end(),
                                      [&](const rules::CustomAttack& attack) { return attack.id() == row; });
      if (found == attacks.end()) co_return;
      std::optional<rules::CustomAttack> attack = *found;
      CustomAttackSave save = [sheet, id = character.id(), rowId](rules::CustomAttack edited) {
        // A field emptied in the form goes out as null, so clearing the dice removes them on the
        // service instead of leaving the old value.
        return patchCustomRow(sheet, id, SheetEditKind::attack, rowId, customAttackPatch(edited));
      };
      std::function<void()> remove = removeCustomAction(sheet, character, kind, rowId, rowPlayText(found->name()));
      co_await showCustomAttackDialog(sheet, std::move(save), std::move(attack), std::move(remove));
      co_return;
    }
    case SheetEditKind::feature: {
      const SheetFeatureEditorOpener open = sheet->container().read(sheetFeatureEditorProvider);
      const auto& features = build.customFeatures();
      const auto found = std::find_if(features.begin(), features.end(),
                                      [&](const rules::CustomFeature& feature) { return feature.id() == row; });
      if (!open || found == features.end()) co_return;
      // The editor is opened, not awaited, so this coroutine ends at once; `customId` names the
      // row where a feature from a source has `sourceId` and `featureKey`.
      open(sheet, sheet->container(), sheet->home(),
           {.characterId = character.id(),
            .customId = rowId,
            .onRemove = removeCustomAction(sheet, character, kind, rowId, rowPlayText(found->name()))});
      co_return;
    }
  }
}

// A custom row is tested first here too. A given row also needs its `rowKind`, and without one
// nothing is removed.
QCoro::Task<> SheetRowPlay::remove(Sheet sheet, Character character, SheetRowRef ref) {
  if (!sheet || !ref.rowId) co_return;
  if (ref.editKind) {
    QString rowId = *ref.rowId;
    QString name = ref.name;
    co_await removeCustom(sheet, std::move(character), *ref.editKind, std::move(rowId), std::move(name));
    co_return;
  }
  if (!ref.rowKind) co_return;
  SheetErrorWording wording = [](const std::exception_ptr& error) { return describeError(error); };
  QString rowId = *ref.rowId;
  co_await removeSheetRow(sheet.data(), sheet->container(), std::move(character), std::move(rowId), *ref.rowKind, ref.name,
                          std::move(wording));
}

QCoro::Task<> SheetRowPlay::removeCustom(Sheet sheet, Character character, SheetEditKind kind, QString rowId,
                                         QString name) {
  if (!sheet) co_return;
  // Taken now because Undo may be pressed when the sheet is gone. The container is kept as a plain
  // pointer, so it must outlive the toast.
  platform::ProviderContainer* container = &sheet->container();
  const std::optional<QString> campaignId = sheet->home().campaignId();
  CharactersController& controller = rowPlayController(*container, campaignId);
  std::optional<RemovedCustomRow> removed;
  std::function<QCoro::Task<>()> action = [&controller, &removed, id = character.id(), kind, rowId]() -> QCoro::Task<> {
    removed = co_await controller.removeCustom(id, kind, rowId);
  };
  co_await guarded(sheet.data(), std::move(action));
  // No removed row means there is nothing to restore, so no toast offers an Undo.
  if (!removed || !SheetPlay::stillShown(sheet)) co_return;
  const QPointer<QWidget> context = sheet.data();
  BrindleToast::show(sheet, QStringLiteral("Removed %1 from %2").arg(name, rowPlayName(character)),
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [context, container, campaignId, id = character.id(), row = *removed] {
                                          // The action has its own copy of the removed row, as
                                          // this coroutine has ended by the time the button is
                                          // pressed.
                                          platform::detach(undoCustomRemoval(context, container, campaignId, id, row),
                                                           "Restoring a custom row",
                                                           AppLog::shared().failureSink("characters"));
                                        }},
                     -1, QStringLiteral("sheet-custom-removed"));
}

QCoro::Task<> SheetRowPlay::addSpell(Sheet sheet, Character character, rules::CharacterSheet derived, bool canEdit) {
  if (!sheet || !sheet->library()) co_return;
  std::vector<rules::ContentEntry> spells;
  // Copies the entries, so the dialog's list does not hang on the library's pointers while it
  // waits for a pick.
  for (const rules::ContentEntry* spell : sheet->library()->inUse(rules::ContentKind::spell)) spells.push_back(*spell);
  // Uses the same refusal as a drop on the sheet, judged against the character and derived sheet
  // as they were when the dialog opened.
  AddSpellRefusal refusal = [canEdit, character, derived = std::move(derived)](const rules::ContentEntry& entry) {
    return sheetDropRefusal(canEdit, character, entry, derived);
  };
  std::optional<rules::ContentEntry> picked = co_await showAddSpellDialog(sheet, std::move(refusal), std::move(spells));
  if (!picked || !SheetPlay::stillShown(sheet)) co_return;
  // The character may have changed while the dialog was open, so the gift starts from the sheet's
  // present one.
  Character now = *sheet->character();
  co_await give(sheet, std::move(now), std::move(*picked));
}

QCoro::Task<> SheetRowPlay::addResource(Sheet sheet, Character character) {
  if (!sheet) co_return;
  CustomResourceSave save = [sheet, id = character.id()](CustomResourceValues values) {
    return addResourceRow(sheet, id, std::move(values));
  };
  // Left empty because the row does not exist yet and there is nothing to remove.
  std::function<void()> noRemove;
  co_await showCustomResourceDialog(sheet, std::move(save), std::move(noRemove), std::nullopt);
}

// Opens the editor and returns; the new row's id arrives later through `onAdded`. `character` is a
// reference and is read only before the return, for its id.
void SheetRowPlay::addFeature(Sheet sheet, const Character& character) {
  if (!sheet) return;
  const SheetFeatureEditorOpener open = sheet->container().read(sheetFeatureEditorProvider);
  if (!open) return;
  open(sheet, sheet->container(), sheet->home(),
       {.characterId = character.id(), .onAdded = [sheet](const QString& rowId) {
          flashAddedRow(sheet, SheetTab::features, rowId);
        }});
}

QCoro::Task<> SheetRowPlay::addAttack(Sheet sheet, Character character) {
  if (!sheet) co_return;
  // Captures the id and the weak sheet pointer by value, because the form calls this only when the
  // player saves.
  CustomAttackSave save = [sheet, id = character.id()](rules::CustomAttack attack) {
    return addAttackRow(sheet, id, std::move(attack));
  };
  std::function<void()> noRemove;
  co_await showCustomAttackDialog(sheet, std::move(save), std::nullopt, std::move(noRemove));
}

}  // namespace app::characters
