/*
 * Builds the spec of a sheet's active band from the character shown, and for an editor fills in
 * callbacks that change that character or its token. The items are a snapshot taken when the spec
 * is built, while the callbacks that save look the character up again when they run. Riders and
 * states are ended through one helper that rewrites the uses and saves; the form has its own
 * revert, and conditions go to the marks the sheet was configured with. Each early return hands
 * back a spec with fewer actions, so the order of the checks decides what a viewer may do.
 */
#include "vtt_app/characters/sheet/active_band_wiring.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/companion_actions.h"
#include "vtt_app/characters/sheet/sheet_play.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/tokens/conditions_dialog.h"

namespace app::characters {

namespace {

using UsesChange = std::function<rules::CharacterUses(const rules::CharacterUses&)>;

// Saves the character's play state with one change of its uses, from the character shown at the time.
void saveBandUses(const QPointer<CharacterSheetSpread>& sheet, const UsesChange& change) {
  // The callback may run after the sheet has closed, and the lines below dereference it.
  if (!SheetPlay::stillShown(sheet)) return;
  // Read now, not when the band was built, so that uses saved in between are kept instead of being
  // overwritten by an old copy.
  const Character& now = *sheet->character();
  Character changed = now.copyWith({.uses = change(now.uses())});
  platform::detach(SheetPlay::save(sheet, std::move(changed)), "Saving from the active band",
                   AppLog::shared().failureSink("characters"));
}

}  // namespace

ActiveBandSpec sheetActiveBand(const QPointer<CharacterSheetSpread>& sheet) {
  // Both are dereferenced without a check, hence the need for a sheet that shows a character.
  const Character& character = *sheet->character();
  const rules::CharacterSheet& derived = *sheet->sheet();
  std::optional<QString> formName;
  if (derived.fields().form) formName = QString::fromStdString(derived.fields().form->entry.name());
  ActiveBandSpec spec{.items = activeItems(sheet->conditionEffects(), formName, rules::activeRiders(derived, character.uses()),
                                           rules::activeStates(derived, character.uses())),
                      .showWhenEmpty = sheet->canEdit(),
                      .twoRows = sheet->configuration().folded()};
  // The items are already in the spec, so a read-only viewer still sees what is on but gets no
  // callback.
  if (!sheet->canEdit()) return spec;
  spec.actions.endForm = [sheet] {
    if (SheetPlay::stillShown(sheet))
      platform::detach(SheetCompanionActions::revert(sheet, *sheet->character()), "Ending a wild shape",
                       AppLog::shared().failureSink("characters"));
  };
  spec.actions.switchRider = [sheet](const QString& key, bool on) {
    // The key is captured by value, since the chip that passed it may be gone by the time the
    // change runs.
    saveBandUses(sheet, [key, on](const rules::CharacterUses& uses) { return uses.withRiderOn(key.toStdString(), on); });
  };
  spec.actions.endRider = [sheet](const QString& key) {
    saveBandUses(sheet, [key](const rules::CharacterUses& uses) { return uses.withoutRider(key.toStdString()); });
  };
  spec.actions.endState = [sheet](const QString& key) {
    saveBandUses(sheet, [key](const rules::CharacterUses& uses) { return uses.withoutState(key.toStdString()); });
  };
  const std::shared_ptr<const SheetConditionMarks>& marks = sheet->configuration().conditionMarks;
  // Without marks or a token the band can still end riders, states and the form; only clearing and
  // adding conditions are left out.
  if (!marks || !marks->tokenOf) return spec;
  const std::string characterId = character.id().toStdString();
  const std::optional<std::string> token = marks->tokenOf(characterId);
  if (!token) return spec;
  // Takes the character's id, whereas the dialog below works on the token's id. The captured
  // shared pointer keeps the marks alive for as long as the callback exists.
  spec.actions.clearCondition = [marks, characterId](const QString& key) {
    if (marks->clear) marks->clear(characterId, key.toStdString());
  };
  // The token is the one found when the spec was built; a different token is picked up on the next
  // rebuild.
  spec.onAddCondition = [sheet, marks, tokenId = *token] {
    // The pointer turns null once the sheet is deleted, and the dialog needs it as its parent.
    if (!sheet) return;
    // The catalogue is read once as the dialog opens, but the current conditions and the dead flag
    // are passed as functions, so the dialog can ask again after a change. Each hook that is
    // called here is tested first and falls back to an empty result.
    ConditionsDialogInputs inputs{
        .catalogue = marks->conditions ? marks->conditions() : rules::ConditionLibrary(),
        .current = [marks, tokenId] { return marks->conditionsOf ? marks->conditionsOf(tokenId) : std::vector<tabletop::TokenCondition>(); },
        .dead = [marks, tokenId] { return marks->deadOf && marks->deadOf(tokenId); },
        .listen = marks->listen,
        .onChanged = [marks, tokenId](const std::vector<tabletop::TokenCondition>& list) {
          if (marks->mark) marks->mark(tokenId, list);
        }};
    platform::detach(ConditionsDialog::show(sheet.data(), std::move(inputs)), "Marking conditions",
                     AppLog::shared().failureSink("characters"));
  };
  return spec;
}

}  // namespace app::characters
