/*
 * Builds the icon buttons that open the characters page and the content library, or returns null
 * when the matching hook is empty or the acting-as provider holds a value. Both conditions are
 * read once, when the button is built, so a later change only shows after the button is built
 * again.
 */
#include "vtt_app/scenes/table_characters_button.h"

#include <QPointer>

#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

QWidget* tableCharactersButton(SceneTableScreen& screen) {
  platform::ProviderContainer& container = screen.container();
  if (!container.read(tableHooksProvider).openCharacters || container.read(actingAsProvider)) return nullptr;
  BrindleIconButton* button =
      tableIconButton(icons::person, QStringLiteral("Characters"), QStringLiteral("table-characters"), nullptr);
  // The QPointer turns null when the screen is destroyed, so a press that comes later does
  // nothing.
  button->setOnPressed([page = QPointer<SceneTableScreen>(&screen)] {
    if (page) page->characters().openCharacters();
  });
  return button;
}

QWidget* tableContentButton(SceneTableScreen& screen) {
  platform::ProviderContainer& container = screen.container();
  if (!container.read(tableHooksProvider).openContent || container.read(actingAsProvider)) return nullptr;
  BrindleIconButton* button = tableIconButton(icons::library, QStringLiteral("Content"), QStringLiteral("table-content"), nullptr);
  button->setOnPressed([page = QPointer<SceneTableScreen>(&screen)] {
    if (!page) return;
    // The hook is read again at the press, so one replaced or cleared since the button was built
    // is respected.
    if (const auto open = page->container().read(tableHooksProvider).openContent) open(*page);
  });
  return button;
}

}  // namespace app
