/*
 * Connects the live table to the screens, dialogs and services around it by filling two sets of
 * callbacks, one for table commands and one for its book views. Most callbacks get the table as an
 * argument and act on it at once, reading the container, campaign and state it holds at that
 * moment. Work that takes time runs as a detached task with a label and a failure sink. Callbacks
 * kept by another screen hold a QPointer to the table instead of a reference, since the table may
 * be gone when they run.
 */
#include "vtt_app/root/table_links.h"

#include <QPointer>

#include "platform/state/detached_task.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/table_full_book.h"
#include "vtt_app/book_pages/show_to_table_dialog.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/characters/characters_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/handouts/handout_shower.h"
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
  // The hooks listed here go through withTableInitiativeHooks before they are returned, so the
  // result is what that function makes of them.
  return withTableInitiativeHooks(TableHooks{
      .gameMenu = [](SceneTableScreen& table) { openGameMenuFrom(&table); },
      .campaignSettings =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            CampaignSettingsScreen::open(context, container, campaign.id());
          },
      .toggleMySheet = [](SceneTableScreen& table) { table.characters().toggleMySheet(); },
      // The toasts of the outcome go over the table.
      .showToTable =
          [](SceneTableScreen& table) {
            // The hook returns nothing, so no caller can await the dialog; detaching it sends a
            // failure to the log's "ws" sink. The revealed state and the shown handouts are read
            // once, as the dialog opens.
            platform::detach(showShowToTableDialog(&table, table.container(), table.campaign().id(), table.revealed().value(),
                                                   table.book().tableShower(), table.shownHandouts().value()),
                             "Showing to the table", AppLog::shared().failureSink("ws"));
          },
      .takeDown =
          [](SceneTableScreen& table) {
            platform::detach(table.book().tableShower().takeDown(&table), "Taking a picture off the table",
                             AppLog::shared().failureSink("ws"));
          },
      .stepBook = [](SceneTableScreen& table, int step) { table.stepBook(step); },
      .prepareNotices =
          [](SceneTableScreen& table) {
            // The notifier is read from the table's own container on each call, as in the two
            // notice hooks below, so a test player's table uses what its container provides.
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
            // The choice is made later, from the characters screen, when the table may have been
            // destroyed; the QPointer is null by then and the choice does nothing. A captured
            // reference would dangle.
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

namespace {

// Free coroutines, so that nothing they read lives in a callable that may go first.
QCoro::Task<> setShownFromTable(QPointer<SceneTableScreen> shown, QWidget* context, Handout handout, bool on) {
  // The table is tested before its book is reached, and isn't touched again after the await. With
  // the table gone, the task ends without a word, unlike showOnTableFrom, which returns a message.
  if (!shown) co_return;
  co_await shown->book().handoutShower().set(context, std::move(handout), on);
}

QCoro::Task<std::optional<QString>> showOnTableFrom(QPointer<SceneTableScreen> shown, QWidget* context,
                                                    protocol::TableSourceDto source, QString title) {
  // A closed table is reported as the task's result and not as an exception, so the caller
  // receives a text it can handle like any other result of show.
  if (!shown) co_return QStringLiteral("The table is closed.");
  co_return co_await shown->book().tableShower().show(context, std::move(source), std::move(title));
}

// The table may go while the editor stays open: then nothing more is shown from it.
BookEditorShowing tableEditorShowing(SceneTableScreen& table) {
  const QPointer<SceneTableScreen> shown = &table;
  // The two callbacks go through the guarded pointer each time they run, while the shown handouts
  // are fetched from the table once, here, while it is known to exist.
  return BookEditorShowing{
      .setShown = [shown](QWidget* context, Handout handout, bool on) {
        // A plain lambda that only starts the coroutine: the guarded pointer is copied into the
        // coroutine's own parameters, so the task doesn't depend on this closure staying alive.
        return setShownFromTable(shown, context, std::move(handout), on);
      },
      .showOnTable = [shown](QWidget* context, protocol::TableSourceDto source, QString title) {
        return showOnTableFrom(shown, context, std::move(source), std::move(title));
      },
      .shownHandouts = table.shownHandoutsShared()};
}

}  // namespace

TableBookViews appTableBookViews() {
  // The base views and the tabs come first; the full book and the editor are assigned afterwards,
  // so they replace whatever those two calls put there.
  TableBookViews views = withBookTabs(tableBookViews());
  views.fullBook = [](SceneTableScreen& table) { return makeTableFullBook(table); };
  views.editor = [](SceneTableScreen& table, QString nodeId) -> QCoro::Task<std::optional<QString>> {
    // An empty node id becomes nullopt, meaning no node was named: "" passes nullopt, while "n7"
    // passes "n7". The task from open is returned as it is, so its result reaches the caller
    // unchanged.
    return BookEditorScreen::open(&table, table.container(), table.campaign().id(), table.campaign().name(),
                                  nodeId.isEmpty() ? std::nullopt : std::optional<QString>(std::move(nodeId)),
                                  tableEditorShowing(table));
  };
  return views;
}

}  // namespace app
