/*
 * Covers the live table with a book reader wired to that table's book state. The constructor
 * copies the table's actions, derives an online flag from the session's status, and passes both to
 * the reader. Edit, close and "show as panel" go back to the table's book through a `QPointer`, so
 * they do nothing once the table has gone. The reader keeps a pointer into this widget, which
 * fixes the order of destruction.
 */
#include "vtt_app/book_pages/table_full_book.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/state/detached_task.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/book_pages/book_reader_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

class TableFullBook final : public QWidget {
 public:
  explicit TableFullBook(SceneTableScreen& table) : _actions(table.book().bookActions(true)) {
    setObjectName(QStringLiteral("book-reader-table"));
    // Reveals and shows go over the live connection: offline the pages offer none.
    _status = table.session().status();
    // Reduces the status to a yes or no: only `live` counts as online, so any other state, such as
    // one on the way to live, gives false.
    _online = std::make_shared<platform::ObservableValue<bool>>(_status->value() == RealtimeStatus::live);
    // Captures the shared flag and not `this`, so an update never reaches into the widget. The
    // subscription is held as a member to last as long as the view.
    _onlineListener = _status->listen([online = _online](RealtimeStatus now) { online->set(now == RealtimeStatus::live); });
    const QPointer<SceneTableScreen> screen = &table;
    // `showStatBlock` is copied, but `tab` is a pointer to the `_actions` member, so that member
    // has to be set before this and outlive the reader.
    BookReaderActions actions{
        .edit = [screen](const std::optional<QString>& nodeId) {
          if (screen) platform::detach(screen->book().editFromBook(nodeId), "Opening the book editor", AppLog::shared().failureSink(QStringLiteral("book")));
        },
        .close = [screen] {
          if (screen) screen->book().closeBookFull();
        },
        .showAsPanel = [screen] {
          if (screen) screen->book().showBookAs(BookView::panel);
        },
        .showStatBlock = _actions.showStatBlock,
        .tab = &_actions,
        .tabController = &table.book().bookTab()};
    _reader = new BookReader(table.container(), {.campaignId = table.campaign().id(),
                                                 .title = table.campaign().name(),
                                                 .place = &table.book().bookPlace(),
                                                 .actions = std::move(actions),
                                                 .revealed = _actions.revealed,
                                                 .online = _online,
                                                 .measurer = table.container().read(bookReaderMeasurerProvider)},
                             this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(_reader);
  }

  // Members are destroyed before `QWidget` deletes its children, so a reader left to Qt would
  // outlive `_actions`. `_reader` is a `QPointer`, so if the reader has already gone this deletes
  // null, which is harmless.
  ~TableFullBook() override {
    // The reader points at the actions: it goes first.
    delete _reader;
  }

 protected:
  // The book covers the table: nothing of the map shows through around it.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette::surface); }

 private:
  BookTabActions _actions;
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> _status;
  std::shared_ptr<platform::ObservableValue<bool>> _online;
  platform::Subscription _onlineListener;
  QPointer<BookReader> _reader;
};

}  // namespace

// Created without a parent: the caller has to take ownership.
QWidget* makeTableFullBook(SceneTableScreen& table) { return new TableFullBook(table); }

}  // namespace app
