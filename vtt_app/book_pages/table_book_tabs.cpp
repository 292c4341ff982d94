/*
 * Fills two factories of a `TableBookViews`, each building a panel from the live table it is
 * called with. A factory reads the table's container and book state while it builds, then gives
 * the panel callbacks that hold the table only through a `QPointer`, so those callbacks do nothing
 * once the table has gone. Editing and handouts run as detached tasks whose failures go to the app
 * log, while opening a picture returns its task to the panel.
 */
#include "vtt_app/book_pages/table_book_tabs.h"

#include <QPointer>

#include "platform/state/detached_task.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/handout_picture_viewer.h"
#include "vtt_app/book/handout_reader.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"

namespace app {

namespace {

// A book picture full size over the table, titled by its section. Everything it needs is its own: the view
// that asked may go while the viewer is open.
QCoro::Task<void> openBookPictureAt(QPointer<SceneTableScreen> table, BookBlock block, QString title) {
  // One check is enough: the table is read before the first wait, and the id, block and title are
  // then moved into the viewer's task.
  if (!table) co_return;
  platform::ProviderContainer& container = table->container();
  QString campaignId = table->campaign().id();
  co_await showBookPictureViewer(table, container, std::move(block), std::move(campaignId), std::move(title));
}

// The lambda isn't a coroutine itself. It copies `block` into the by-value parameter of
// `openBookPictureAt`, so the task doesn't depend on the caller's reference, nor on the lambda,
// staying alive while the viewer is open.
std::function<QCoro::Task<void>(const BookBlock&, QString)> pictureOpener(SceneTableScreen& table) {
  const QPointer<SceneTableScreen> self = &table;
  return [self](const BookBlock& block, QString title) { return openBookPictureAt(self, block, std::move(title)); };
}

}  // namespace

// Only the two factories set here are replaced; whatever else the caller put in `views` comes back
// as it was.
TableBookViews withBookTabs(TableBookViews views) {
  views.bookTab = [](SceneTableScreen& table) -> QWidget* {
    TableBook& book = table.book();
    // The callbacks below outlive this call, so they capture `self` and not `table` or `book`,
    // which would dangle after the table is deleted.
    const QPointer<SceneTableScreen> self = &table;
    return new BookTab(table.container(),
                       {.campaignId = table.campaign().id(),
                        .campaignName = table.campaign().name(),
                        .controller = &book.bookTab(),
                        .actions = book.bookActions(),
                        .openAsBook =
                            [self] {
                              if (self) self->book().showBookAs(BookView::book);
                            },
                        .runGuide = book.runGuide(),
                        .runGuideActions = book.runGuideActions(),
                        .edit =
                            [self](std::optional<QString> nodeId) {
                              if (self) {
                                // The callback returns nothing to wait on, so the task is detached
                                // and the failure sink is where an error ends up.
                                platform::detach(self->book().editFromBook(std::move(nodeId)), "Opening the book editor",
                                                 AppLog::shared().failureSink("app"));
                              }
                            },
                        .openPicture = pictureOpener(table)});
  };
  views.journalTab = [](SceneTableScreen& table) -> QWidget* {
    TableBook& book = table.book();
    const QPointer<SceneTableScreen> self = &table;
    return new JournalTab(table.container(),
                          {.campaignId = table.campaign().id(),
                           .gm = table.isGm(),
                           .revealed = book.revealedState(),
                           .controller = book.journalShared(),
                           .shownHandouts = book.shownHandoutsState(),
                           .openPicture = pictureOpener(table),
                           .openHandout =
                               [self](QWidget* context, const protocol::ShownHandoutDto& handout) {
                                 if (!self) return;
                                 platform::detach(showHandoutDialog(context, self->container(), self->campaign().id(), handout),
                                                  "Opening a handout", AppLog::shared().failureSink("app"));
                               }});
  };
  return views;
}

}  // namespace app
