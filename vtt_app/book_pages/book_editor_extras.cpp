// The book editor's handouts and roll tables: their pages in place of a node's, adding, deleting and the
// saves the pages hand it.
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/handout_outline_groups.h"
#include "vtt_app/book_pages/handout_page.h"
#include "vtt_app/book_pages/table_page.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"

namespace app {

namespace {

// A list that is null because it hasn't loaded and an id that isn't in it give the same answer,
// nothing. The record is returned as a copy, so it outlasts later changes to the list.
template <class Record>
std::optional<Record> extraRecordOf(const std::vector<Record>* list, const QString& id) {
  if (!list) return std::nullopt;
  const auto found = std::find_if(list->begin(), list->end(), [&id](const Record& record) { return record.id() == id; });
  if (found == list->end()) return std::nullopt;
  return *found;
}

// Reads the provider's current state without waiting for a load. A state without a value is passed
// on as a null list and so finds nothing.
template <class Record, class Notifier>
std::optional<Record> loadedExtra(platform::ProviderContainer& container, const Notifier& provider, const QString& id) {
  const auto& state = container.read(provider);
  return extraRecordOf<Record>(state.value() ? &*state.value() : nullptr, id);
}

QString handoutTitleOrUntitled(const Handout& handout) { return handoutTitleOr(handout.title()); }

}  // namespace

// The heading comes first and the explanation second; deleteExtra relies on that order. The
// warning about players appears just for a handout marked as shown.
std::pair<QString, QString> BookEditorPage::deleteQuestion(const Handout& handout) {
  return {QStringLiteral("Delete ") + handoutTitleOrUntitled(handout) + QLatin1Char('?'),
          handout.shown() ? QStringLiteral("This can't be undone. Your players lose it from their Journal; the card "
                                           "already in chat stays.")
                          : QStringLiteral("This can't be undone.")};
}

std::pair<QString, QString> BookEditorPage::deleteQuestion(const RollTable& table) {
  return {QStringLiteral("Delete ") + (table.name().isEmpty() ? QStringLiteral("Untitled table") : table.name()) +
              QLatin1Char('?'),
          QStringLiteral("This can't be undone. Table blocks that roll it will say it's missing.")};
}

// If the editor was given a set of shown handouts, membership in that set decides, even against
// the handout's own flag. The flag counts only where there is no such set.
bool BookEditorPage::extraShown(const Handout& handout) const {
  if (_showing && _showing->shownHandouts) {
    return _showing->shownHandouts->value().find(handout.id().toStdString()) != nullptr;
  }
  return handout.shown();
}

void BookEditorPage::dropExtraPage() {
  // A page that goes saves what it holds, and that save tells the lists at once: the page is taken out
  // first, and what the lists tell meanwhile waits for the rebuild under way.
  QWidget* gone = _extraView.data();
  _extraView = nullptr;
  _extraViewOf.reset();
  // The flag is up just around the delete. It has to be a direct delete: deleteLater would run the
  // page's destructor, and the save it starts, after the flag was down again.
  _leavingExtra = true;
  delete gone;
  _leavingExtra = false;
}

// Brings the page column in line with _extra and answers whether a handout or table page now
// stands there. With nothing chosen, or a record missing from its loaded list, the old page is
// dropped and the answer is false. A page already standing for the same choice is kept; otherwise
// a new one is made.
bool BookEditorPage::showExtraPage() {
  const auto drop = [this] {
    dropExtraPage();
    return false;
  };
  if (!_extra) return drop();
  if (const auto* handoutChosen = std::get_if<HandoutSelected>(&*_extra)) {
    const std::optional<Handout> handout = loadedExtra<Handout>(_container, handoutsProvider(_campaignId), handoutChosen->id);
    if (!handout) return drop();
    // The same page stays for the same handout: what it holds is newer than the list.
    if (_extraView && _extraViewOf == _extra) {
      // Whether players see the handout can change from outside the page, so this one thing is
      // passed on to a page that is kept.
      if (auto* page = qobject_cast<HandoutPage*>(_extraView.data())) page->setShown(extraShown(*handout));
      return true;
    }
  } else {
    const QString& id = std::get<TableSelected>(*_extra).id;
    if (!loadedExtra<RollTable>(_container, rollTablesProvider(_campaignId), id)) return drop();
    if (_extraView && _extraViewOf == _extra) return true;
  }
  // Reached with a page for another choice or with none; the lambda's false is of no interest
  // here.
  drop();
  _extraView = makeExtraPage(*_extra);
  _extraViewOf = _extra;
  _pageColumn->addWidget(_extraView);
  // Just a new page starts at the top. A kept page returns earlier and so holds its scroll
  // position through rebuilds.
  _area->verticalScrollBar()->setValue(0);
  return true;
}

// Dereferences the loaded record without a test, so the caller must have made sure that it is
// there; showExtraPage does so just before calling.
QWidget* BookEditorPage::makeExtraPage(const ExtraSelection& selection) {
  const std::shared_ptr<BookBodySaver> saver = _saver;
  // Holds the saver and not the editor, so a page that saves while the editor is being torn down
  // can still hand its save over.
  const auto track = [saver](QCoro::Task<> save) { saver->track(std::move(save)); };
  if (const auto* handoutChosen = std::get_if<HandoutSelected>(&selection)) {
    const Handout handout = *loadedExtra<Handout>(_container, handoutsProvider(_campaignId), handoutChosen->id);
    HandoutPageHooks hooks{.track = track};
    const QPointer<BookEditorPage> self = this;
    // The hook is set only where the editor was given a way to show handouts; without it the page
    // gets an empty hook.
    if (_showing && _showing->setShown) {
      hooks.onShownChanged = [self](const Handout& current, bool shown) {
        // The page may call long after this function returned, so the editor and its _showing are
        // both tested again.
        if (!self || !self->_showing) return;
        platform::detach(self->_showing->setShown(self, current, shown), "Showing a handout",
                         AppLog::shared().failureSink(QStringLiteral("book")));
      };
    }
    if (_showing && _showing->showOnTable) {
      hooks.onShowOnTable = [self](const Handout& current) {
        if (!self || !self->_showing) return;
        const auto showOnTable = self->_showing->showOnTable;
        // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters
        // are kept in the coroutine's frame, whereas captures would vanish with this temporary
        // closure while the detached task was still running.
        platform::detach(
            [](decltype(showOnTable) show, QPointer<BookEditorPage> context, protocol::TableSourceDto source,
               QString title) -> QCoro::Task<> { co_await show(context, std::move(source), std::move(title)); }(
                showOnTable, self, protocol::TableSourceDto(protocol::TableSourceKind::handout, current.id().toStdString()),
                handoutTitleOrUntitled(current)),
            "Putting a handout on the table", AppLog::shared().failureSink(QStringLiteral("book")));
      };
    }
    return new HandoutPage(_container, _campaignId, handout, extraShown(handout), std::move(hooks));
  }
  const RollTable table = *loadedExtra<RollTable>(_container, rollTablesProvider(_campaignId), std::get<TableSelected>(selection).id);
  return new TablePage(_container, _campaignId, table, track);
}

// Leaves the block being edited before the handout or table takes over the page. _selected isn't
// touched, so the node chosen before is still known when the extra is let go.
void BookEditorPage::selectExtra(const ExtraSelection& selection) {
  leaveBlock();
  _extra = selection;
  rebuild();
}

void BookEditorPage::track(QCoro::Task<> save) { _saver->track(std::move(save)); }

QCoro::Task<> BookEditorPage::addHandout() {
  const QPointer<BookEditorPage> self = this;
  HandoutsController* controller = &_container.read(handoutsProvider(_campaignId).notifier());
  std::optional<QString> added;
  // Keeps just the new record's id, since showExtraPage looks the record up in the loaded list.
  // Writing to added by reference works because this frame waits for tried to finish.
  const std::function<QCoro::Task<>()> adding = [controller, &added]() -> QCoro::Task<> {
    added = (co_await controller->add()).id();
  };
  const bool done = co_await tried(adding);
  if (!self || !done || !added || !shown()) co_return;
  selectExtra(HandoutSelected{*added});
}

// Runs as addHandout does, with the roll tables' controller and selection.
QCoro::Task<> BookEditorPage::addTable() {
  const QPointer<BookEditorPage> self = this;
  RollTablesController* controller = &_container.read(rollTablesProvider(_campaignId).notifier());
  std::optional<QString> added;
  const std::function<QCoro::Task<>()> adding = [controller, &added]() -> QCoro::Task<> {
    added = (co_await controller->add()).id();
  };
  const bool done = co_await tried(adding);
  if (!self || !done || !added || !shown()) co_return;
  selectExtra(TableSelected{*added});
}

// Prepares the question and the removal for whichever kind was chosen, then runs one common path
// for both. A record no longer in the controller's list ends it before anything is asked.
QCoro::Task<> BookEditorPage::deleteExtra(ExtraSelection selection) {
  const QPointer<BookEditorPage> self = this;
  std::function<QCoro::Task<>()> removing;
  std::pair<QString, QString> question;
  if (const auto* handoutChosen = std::get_if<HandoutSelected>(&selection)) {
    HandoutsController* controller = &_container.read(handoutsProvider(_campaignId).notifier());
    const std::optional<Handout> handout = extraRecordOf<Handout>(controller->held(), handoutChosen->id);
    if (!handout) co_return;
    question = deleteQuestion(*handout);
    // The closure holds its own copy of the record, so what is removed is what the question named,
    // even if the list changes while the dialog is open.
    removing = [controller, handout]() -> QCoro::Task<> { co_await controller->remove(*handout); };
  } else {
    RollTablesController* controller = &_container.read(rollTablesProvider(_campaignId).notifier());
    const std::optional<RollTable> table = extraRecordOf<RollTable>(controller->held(), std::get<TableSelected>(selection).id);
    if (!table) co_return;
    question = deleteQuestion(*table);
    removing = [controller, table]() -> QCoro::Task<> { co_await controller->remove(*table); };
  }
  // confirm takes the explanation before the heading, hence second before first.
  const bool yes = co_await confirm(this, question.second, question.first, QStringLiteral("Delete"));
  if (!self || !yes || !shown()) co_return;
  co_await tried(removing);
  // A failed delete still lets go of the selection.
  if (!self || !shown()) co_return;
  // Another page may have been chosen during the wait, and that choice must stay. The id alone
  // isn't enough, because a handout and a table could carry the same one, so the variant's index
  // is compared as well.
  if (_extra && extraIdOf(*_extra) == extraIdOf(selection) && _extra->index() == selection.index()) {
    _extra.reset();
    rebuild();
  }
}

}  // namespace app
