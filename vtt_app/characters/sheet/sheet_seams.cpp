/*
 * Connects the sheet to the builder, level-up and move flows, so that the sheet needs only
 * function types. Each function returns a callable without captures that passes its arguments on
 * to the real screen or task. The openers return nothing, while the mover is awaited and gives its
 * result.
 */
#include "vtt_app/characters/sheet/sheet_seams.h"

#include "vtt_app/characters/move_character.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/wizard/level_up_screen.h"
#include "vtt_app/characters/wizard/wizard_screen.h"

namespace app::characters {

SheetBuilderOpener sheetBuilderOpener() {
  return [](QWidget* context, platform::ProviderContainer& container, const CharacterHome& home, const Character& character,
            bool featsStep) {
    // A character without an id is a new one.
    std::optional<Character> shown;
    if (!character.id().isEmpty()) shown = character;
    CharacterWizardScreen::open(context, container, home,
                                {.character = std::move(shown),
                                 .step = featsStep ? std::optional(rules::BuildStep::feats) : std::nullopt});
  };
}

SheetLevelUpOpener sheetLevelUpOpener() {
  return [](QWidget* context, platform::ProviderContainer& container, const CharacterHome& home, const Character& character) {
    LevelUpScreen::open(context, container, home, character);
  };
}

// The parts not built yet answer none.
SheetMover sheetMover() {
  // As a coroutine this takes its strings by value, so they live in its frame across the wait;
  // captures would not.
  return [](QWidget* context, std::optional<QString> campaignId, QString characterId, QString name,
            bool toRoster) -> QCoro::Task<bool> {
    // The sheet asks for its own character, with the sheet's container.
    auto* sheet = qobject_cast<CharacterSheetSpread*>(context);
    // Any other widget ends the move with false before anything is asked.
    if (!sheet) co_return false;
    MoveOptions options{.toRoster = toRoster};
    co_return co_await moveCharacter(sheet, sheet->container(), std::move(campaignId), std::move(characterId),
                                     std::move(name), std::move(options));
  };
}

}  // namespace app::characters
