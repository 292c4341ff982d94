#include "vtt_app/root/table_links.h"

#include <QPointer>

#include "platform/state/detached_task.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/characters/characters_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/root/game_menu.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/settings_page/table_notifier.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

TableHooks appTableHooks() {
  return withTableInitiativeHooks(TableHooks{
      .gameMenu = [](SceneTableScreen& table) { openGameMenuFrom(&table); },
      .campaignSettings =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            CampaignSettingsScreen::open(context, container, campaign.id());
          },
      .toggleMySheet = [](SceneTableScreen& table) { table.characters().toggleMySheet(); },
      // The toasts of the outcome go over the table.
      .takeDown =
          [](SceneTableScreen& table) {
            platform::detach(table.book().tableShower().takeDown(&table), "Taking a picture off the table",
                             AppLog::shared().failureSink("ws"));
          },
      .stepBook = [](SceneTableScreen& table, int step) { table.stepBook(step); },
      .prepareNotices =
          [](SceneTableScreen& table) {
            platform::detach(table.container().read(tableNotifierProvider)->prepare(), "Preparing desktop notices",
                             AppLog::shared().failureSink("app"));
          },
      .yourTurn =
          [](SceneTableScreen& table, const QString& campaignName, const QString& entryName) {
            table.container().read(tableNotifierProvider)->yourTurn(campaignName, entryName);
          },
      .whisper =
          [](SceneTableScreen& table, const QString& author, const QString& text) {
            table.container().read(tableNotifierProvider)->whisper(author, text);
          },
      .openSheet = [](SceneTableScreen& table, const std::string& characterId) { table.characters().openSheet(characterId); },
      .showMonsterStatBlock = [](SceneTableScreen& table) { table.characters().showMonsterStatBlock(); },
      // A character chosen there shows in the table's dock, as a sheet opened at the table does.
      .openCharacters =
          [](SceneTableScreen& table) {
            const QPointer<SceneTableScreen> shown = &table;
            characters::CharactersScreen::open(&table, table.container(), table.campaign(), QStringLiteral("The table"),
                                               [shown](const QString& characterId) {
                                                 if (shown) shown->characters().openSheet(characterId.toStdString());
                                               });
          },
      .openContent =
          [](SceneTableScreen& table) { ContentLibraryScreen::open(&table, table.container(), table.campaign()); },
      .playTestPlayer = [](SceneTableScreen& table, const CampaignMember& member) { table.playTestPlayer(member); },
      // Inside a test player's table the menu acts in the test player's container: its "Sign out" ends that
      // session, never the GM's.
      .testPlayerMenu = [](QWidget* context, platform::ProviderContainer& container,
                           const GameMenuPlace& place) { showGameMenu(context, container, nullptr, place); },
  });
}

TableBookViews appTableBookViews() {
  TableBookViews views = withBookTabs(tableBookViews());
  views.editor = [](SceneTableScreen& table, QString nodeId) -> QCoro::Task<std::optional<QString>> {
    return BookEditorScreen::open(&table, table.container(), table.campaign().id(), table.campaign().name(),
                                  nodeId.isEmpty() ? std::nullopt : std::optional<QString>(std::move(nodeId)));
  };
  return views;
}

}  // namespace app
