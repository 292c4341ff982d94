#include "vtt_app/characters/sheet/sheet_seams.h"

#include "vtt_app/characters/wizard/wizard_screen.h"

namespace app::characters {

SheetBuilderOpener sheetBuilderOpener() {
  return [](QWidget* context, platform::ProviderContainer& container, const CharacterHome& home, const Character& character,
            bool featsStep) {
    CharacterWizardScreen::open(context, container, home,
                                {.character = character,
                                 .step = featsStep ? std::optional(rules::BuildStep::feats) : std::nullopt});
  };
}

// None of these parts exists yet; each answers its opener once it does.
SheetLevelUpOpener sheetLevelUpOpener() { return {}; }
SheetMover sheetMover() { return {}; }
SheetEntryEditorOpener sheetEntryEditorOpener() { return {}; }
SheetFeatureEditorOpener sheetFeatureEditorOpener() { return {}; }
SheetRecentEntries sheetRecentEntries() { return {}; }

}  // namespace app::characters
