/*
 * Awaits the home's character list, looks the id up in it and opens either the builder or the
 * sheet on the result. A failed load is shown as an error and opens nothing.
 */
#include "vtt_app/characters/wizard/wizard_open.h"

#include <QPointer>
#include <utility>
#include <vector>

#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/dialogs/dialogs.h"

namespace app::characters {

QCoro::Task<> openListedCharacter(QWidget* context, platform::ProviderContainer& container, CharacterHome home, QString id,
                                  SheetErrorWording describeError) {
  // The page may be destroyed during the await, so it is tested again before each later use.
  const QPointer<QWidget> self = context;
  std::optional<Character> found;
  // The list is held while it loads.
  const platform::Subscription holding = container.listen(charactersProvider(home.campaignId()), [](const auto&) {});
  try {
    auto loading = container.read(charactersProvider(home.campaignId()).future());
    const std::vector<Character> listed = co_await std::move(loading);
    for (const Character& character : listed) {
      if (character.id() == id) found = character;
    }
  } catch (...) {
    if (self) showError(self, std::current_exception());
    co_return;
  }
  if (!self) co_return;
  if (found && found->draft()) {
    CharacterWizardScreen::open(self, container, std::move(home), {.character = std::move(found)});
    co_return;
  }
  // An id that isn't in the list also ends here, as the sheet is given just the id.
  CharacterSheetScreen::open(self, container, std::move(home), std::move(id), std::move(describeError));
}

}  // namespace app::characters
