/*
 * Keeps the inbox's state in plain members and redraws both panes from them in render(), so
 * handlers change the members first and then call it. Requests run as detached coroutines, which
 * check after the answer that the page still exists and that its generation or selected report is
 * still the one they were started for. load() empties the state and fetches the first page, whose
 * first report is then opened; further pages are added as the last row comes into view. Status
 * changes show at once and go out through a queue that the page shares by pointer.
 */
#include "vtt_app/feedback/feedback_inbox_screen.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/feedback/feedback_inbox_views.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// Fixed English names, so dates read the same whatever the system locale.
const char* const inboxMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Needs a valid date: QDate::month() runs from 1 to 12, so March reads index 2, while an invalid
// date gives month 0.
QString inboxShortDate(const QDate& date) {
  return QString::number(date.day()) + QLatin1Char(' ') + QString::fromLatin1(inboxMonths[date.month() - 1]);
}

platform::FailureSink inboxSink() { return AppLog::shared().failureSink("feedback"); }

}  // namespace

// Whole units are rounded down: 3599 seconds give "59m", 3600 give "1h", and six days and 23 hours
// give "6d". A time later than `now` makes the difference negative and reads "now" as well.
QString feedbackRelativeTime(const QDateTime& time, const QDateTime& now) {
  const qint64 seconds = time.secsTo(now);
  if (seconds < 60) return QStringLiteral("now");
  if (seconds < 3600) return QString::number(seconds / 60) + QLatin1Char('m');
  if (seconds < 86400) return QString::number(seconds / 3600) + QLatin1Char('h');
  if (seconds < 7 * 86400) return QString::number(seconds / 86400) + QLatin1Char('d');
  return inboxShortDate(time.date());
}

QString feedbackLongTime(const QDateTime& time) {
  return inboxShortDate(time.date()) + QLatin1Char(' ') + QString::number(time.date().year()) +
         QStringLiteral(", ") + time.time().toString(QStringLiteral("HH:mm"));
}

// Details of "App", a version line and "Windows 10.0.22631" give "Windows". Another heading, fewer
// than three lines or a blank third line give nothing.
std::optional<QString> feedbackReportSystem(const std::optional<QString>& details) {
  if (!details) return std::nullopt;
  const QStringList lines = details->split(QLatin1Char('\n'));
  if (lines.size() < 3 || lines[0] != QLatin1String("App")) return std::nullopt;
  const QStringList words = lines[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return std::nullopt;
  return words.front();
}

QString feedbackCountLine(int count, bool more, InboxStatusFilter filter) {
  // The count covers the rows loaded so far, so the plus sign tells that the service has a further
  // page.
  QString line = QString::number(count) + (more ? QStringLiteral("+") : QString()) + QLatin1Char(' ');
  if (filter == InboxStatusFilter::all) return line + (count == 1 ? QStringLiteral("report") : QStringLiteral("reports"));
  return line + inboxFilterLabel(filter).toLower();
}

// Status changes go to the service one after another, in the order made, and outlive the page.
struct FeedbackInboxScreen::StatusQueue {
  struct Job {
    // Called only when the job's turn comes, so queueing a change doesn't yet start its request.
    std::function<QCoro::Task<>()> run;
    std::function<void(std::exception_ptr)> failed;
  };
  std::deque<Job> jobs;
  bool running = false;

  // A QCoro task runs at once up to its first suspension, so drain() has set `running` before a
  // second push can come. That push then only adds its job, and the loop already at work picks it
  // up.
  static void push(const std::shared_ptr<StatusQueue>& queue, Job job) {
    queue->jobs.push_back(std::move(job));
    if (!queue->running) platform::detach(drain(queue), "Changing report statuses", inboxSink());
  }

  // The queue is taken by value: the coroutine then shares its ownership and keeps it alive until
  // the last job is done, even after the page is gone.
  static QCoro::Task<> drain(std::shared_ptr<StatusQueue> queue) {
    queue->running = true;
    while (!queue->jobs.empty()) {
      // The job stays in this frame while its request is under way, because the captures of a
      // coroutine lambda live in the closure and not in the coroutine. Taking it off the deque
      // first also lets push() add jobs meanwhile.
      Job job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
      std::exception_ptr failure;
      // Failures are caught job by job, so one refused change neither ends the loop nor leaves
      // `running` set with jobs still waiting.
      try {
        co_await job.run();
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure && job.failed) job.failed(failure);
    }
    queue->running = false;
  }
};

FeedbackInboxScreen::FeedbackInboxScreen(platform::ProviderContainer& container, QWidget* parent)
    : BrindleScreen(new QWidget, {.handlesEscape = true,
                                  .topBar = new BrindleTopBar(QStringLiteral("Feedback inbox"),
                                                              feedbackInboxFilters()),
                                  .corner = nullptr,
                                  .background = std::nullopt},
                    parent),
      _container(container),
      _api(container.read(feedbackApiProvider)),
      _queue(std::make_shared<StatusQueue>()) {
  setObjectName(QStringLiteral("feedback.inbox"));
  // The lookup goes by object name, so these strings must match the names given where the filters
  // are built; findChild() returns null for a name it doesn't find.
  _kindSelect = topBar()->findChild<BrindleSelect*>(QStringLiteral("inbox.filter.kind"));
  _statusSelect = topBar()->findChild<BrindleSelect*>(QStringLiteral("inbox.filter.status"));
  // The select uses -1 for "no kind filter"; the change handler below and setKindFilter()
  // translate it to and from an empty optional.
  _kindSelect->setValue(-1);
  _statusSelect->setValue(static_cast<int>(_statusFilter));

  auto* column = new QVBoxLayout(body());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The slot keeps its two pixels when render() hides the bar inside it, so the panes don't jump
  // as loading starts and ends.
  auto* progressSlot = new QWidget(body());
  progressSlot->setFixedHeight(2);
  auto* progress = new QProgressBar(progressSlot);
  progress->setObjectName(QStringLiteral("inbox.loading"));
  // An equal minimum and maximum make QProgressBar show a busy indicator instead of a percentage.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedHeight(2);
  progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                         "QProgressBar::chunk { background: %1; }")
                              .arg(palette::primary.name()));
  auto* slotRow = new QHBoxLayout(progressSlot);
  slotRow->setContentsMargins(0, 0, 0, 0);
  slotRow->addWidget(progress);
  _progress = progress;
  column->addWidget(progressSlot);

  _forbiddenView = feedbackInboxCentred(QStringLiteral("You're no longer an admin."), {}, QStringLiteral("Back"),
                                        QStringLiteral("inbox.back"), [this] {
                                          // The stack is looked up at the press, because the page
                                          // is not on one yet while it is being built.
                                          if (PageStack* stack = PageStack::of(this)) stack->pop();
                                        });
  _forbiddenView->setParent(body());
  column->addWidget(_forbiddenView, 1);

  _panes = new QWidget(body());
  auto* panes = new QHBoxLayout(_panes);
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  // The list gets the page's key handler, so the shortcuts work while the list has the focus.
  _list = new FeedbackInboxList([this](QKeyEvent* event) { return onKey(event); }, _panes);
  _list->setFixedWidth(listWidth);
  _rows = _list->rows();
  QObject::connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
  panes->addWidget(_list);
  panes->addWidget(brindleDivider(_panes, Qt::Vertical));
  _detail = new QScrollArea(_panes);
  _detail->setObjectName(QStringLiteral("inbox.detailPane"));
  makeScrollClear(*_detail);
  _detail->setWidgetResizable(true);
  _detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panes->addWidget(_detail, 1);
  column->addWidget(_panes, 1);

  // The handlers are attached once the panes exist, since a changed filter leads through load() to
  // render(), which uses all of these widgets.
  _kindSelect->setOnChanged([this](const QVariant& value) {
    const int picked = value.toInt();
    setKindFilter(picked < 0 ? std::nullopt : std::optional(static_cast<FeedbackKind>(picked)));
  });
  _statusSelect->setOnChanged(
      [this](const QVariant& value) { setStatusFilter(static_cast<InboxStatusFilter>(value.toInt())); });
  load();
}

FeedbackInboxScreen::~FeedbackInboxScreen() = default;

// Returns null, and builds no page, when `context` is not inside a page stack.
Route* FeedbackInboxScreen::open(QWidget* context, platform::ProviderContainer& container) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  auto page = std::make_unique<FeedbackInboxScreen>(container);
  // Fetched before the page is moved into the route, which leaves `page` null.
  QWidget* list = page->list();
  auto route = std::make_unique<BrindleRoute>(std::move(page), RouteSettings{routeName, {}});
  // The list takes the keys from the start.
  route->setAutofocus(list);
  return stack->push(std::move(route));
}

QWidget* FeedbackInboxScreen::list() const { return _list; }

void FeedbackInboxScreen::keyPressEvent(QKeyEvent* event) {
  if (onKey(event)) {
    event->accept();
    return;
  }
  // Keys that onKey() declines, Escape among them, go on to the base screen.
  BrindleScreen::keyPressEvent(event);
}

bool FeedbackInboxScreen::onKey(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // Combinations such as Ctrl+D are left to others; Shift is not in the mask, so Shift+D still
  // counts as D.
  if (event->modifiers() & (Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_K:
      step(-1);
      return true;
    case Qt::Key_Down:
    case Qt::Key_J:
      step(1);
      return true;
    case Qt::Key_Home:
      jump(false);
      return true;
    case Qt::Key_End:
      jump(true);
      return true;
    case Qt::Key_D:
      // A held D or N acts once, while the arrows and J and K repeat to run through the list.
      if (event->isAutoRepeat()) return false;
      setReportStatus(FeedbackStatus::done);
      return true;
    case Qt::Key_N:
      if (event->isAutoRepeat()) return false;
      setReportStatus(FeedbackStatus::newReport);
      return true;
    default:
      return false;
  }
}

// The select is set here too, so it agrees with the filter when the call comes from code and not
// from the select.
void FeedbackInboxScreen::setKindFilter(std::optional<FeedbackKind> kind) {
  _kindFilter = kind;
  _kindSelect->setValue(kind ? static_cast<int>(*kind) : -1);
  load();
}

void FeedbackInboxScreen::setStatusFilter(InboxStatusFilter filter) {
  _statusFilter = filter;
  _statusSelect->setValue(static_cast<int>(filter));
  load();
}

// Raising the generation makes the answers of earlier list requests stale, and clearing the
// selection does the same for a report being fetched. `_loadingMore` is left alone, because
// loadMoreTask() clears it when its own answer arrives.
void FeedbackInboxScreen::load() {
  ++_generation;
  _failedCursor.reset();
  _loading = true;
  _loadError = nullptr;
  _items.clear();
  _cursor.reset();
  _selectedId.reset();
  _report.reset();
  _reportError = nullptr;
  render();
  platform::detach(loadTask(_generation), "Loading the feedback inbox", inboxSink());
}

QCoro::Task<> FeedbackInboxScreen::loadTask(std::uint64_t generation) {
  // The guard is made before the first suspension, as the page may be destroyed while the request
  // is under way; after the wait, members are reached only through it.
  QPointer<FeedbackInboxScreen> self = this;
  std::shared_ptr<FeedbackApi> api = _api;
  std::optional<FeedbackPage> page;
  std::exception_ptr failure;
  try {
    page = co_await api->list(_kindFilter, _statusFilter);
  } catch (...) {
    failure = std::current_exception();
  }
  // With a newer load under way, `_loading` and the items belong to that one, so a stale answer
  // leaves without touching them.
  if (!self || self->_generation != generation) co_return;
  if (failure) {
    if (self->forbidden(failure)) co_return;
    self->_loading = false;
    self->_loadError = failure;
    self->render();
    co_return;
  }
  self->_loading = false;
  self->_items = std::move(page->items);
  self->_cursor = std::move(page->nextBefore);
  self->render();
  if (!self->_items.empty()) self->openReport(self->_items.front().id);
}

// Looks for the last row in the visible part of the list, both in the coordinates of the rows
// widget. With 50 rows of 56 and a padding of 8, the last begins at 49 * 56 + 8 = 2752: a viewport
// 600 high scrolled to 2100 ends at 2700 and misses it, while at 2200 it ends at 2800 and a page
// is asked for.
void FeedbackInboxScreen::maybeLoadMore() {
  if (!_cursor || _loading || _items.empty()) return;
  QWidget* last = _rows->findChild<QWidget*>(QStringLiteral("inbox.row.") + _items.back().id,
                                             Qt::FindDirectChildrenOnly);
  if (!last) return;
  const QRect visible(QPoint(0, _list->verticalScrollBar()->value()), _list->viewport()->size());
  if (!last->geometry().intersects(visible)) return;
  // Several scroll signals may each queue a call before one runs; the `_loadingMore` check in
  // loadMore() lets only the first through. With `this` as context, Qt drops the call if the page
  // is destroyed.
  QTimer::singleShot(0, this, [this] { loadMore(); });
}

void FeedbackInboxScreen::loadMore() {
  // The last test stops a loop: each redraw of the list looks for its last row again, so a page
  // that failed would otherwise be requested after every redraw.
  if (!_cursor || _loadingMore || _cursor == _failedCursor) return;
  _loadingMore = true;
  platform::detach(loadMoreTask(_generation, *_cursor), "Loading more feedback", inboxSink());
}

QCoro::Task<> FeedbackInboxScreen::loadMoreTask(std::uint64_t generation, QString cursor) {
  QPointer<FeedbackInboxScreen> self = this;
  std::shared_ptr<FeedbackApi> api = _api;
  std::optional<FeedbackPage> page;
  std::exception_ptr failure;
  try {
    page = co_await api->list(_kindFilter, _statusFilter, cursor);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Cleared before the generation is compared: load() doesn't reset this flag, so a stale answer
  // that left it set would block further paging.
  self->_loadingMore = false;
  if (self->_generation != generation) co_return;
  if (failure) {
    // That page is not asked for again until the next full load.
    self->_failedCursor = cursor;
    if (!self->forbidden(failure)) showError(self, failure);
    co_return;
  }
  for (FeedbackItem& item : page->items) self->_items.push_back(std::move(item));
  self->_cursor = std::move(page->nextBefore);
  // The redraw checks the last row again, so a tall window goes on fetching until the rows
  // overflow it or the pages run out.
  self->render();
}

// The old report is cleared before the redraw, so the right pane never shows one report while the
// list marks another. Scrolling to the row waits for the event loop, after the list has been
// redrawn.
void FeedbackInboxScreen::openReport(const QString& id) {
  _selectedId = id;
  _report.reset();
  _reportError = nullptr;
  render();
  QPointer<FeedbackInboxScreen> self = this;
  QTimer::singleShot(0, this, [self, id] {
    if (self) self->reveal(id);
  });
  platform::detach(openTask(id), "Opening a feedback report", inboxSink());
}

QCoro::Task<> FeedbackInboxScreen::openTask(QString id) {
  QPointer<FeedbackInboxScreen> self = this;
  std::shared_ptr<FeedbackApi> api = _api;
  std::optional<FeedbackReport> report;
  std::exception_ptr failure;
  try {
    report = co_await api->get(id);
  } catch (...) {
    failure = std::current_exception();
  }
  // An answer for a report that is no longer the selected one is dropped.
  if (!self || self->_selectedId != id) co_return;
  if (failure) {
    if (self->forbidden(failure)) co_return;
    self->_reportError = failure;
    self->render();
    co_return;
  }
  self->_report = report;
  // The row takes the fetched status too, so both panes agree if it has changed since the list was
  // loaded.
  self->replaceItem(id, report->status);
  self->render();
}

// With nothing selected the index is -1, so a step either way is clamped to the first row. On the
// last of three rows a step down gives 3, clamped back to 2; as that equals the index, the report
// isn't fetched again.
void FeedbackInboxScreen::step(int delta) {
  if (_items.empty()) return;
  int index = -1;
  for (std::size_t i = 0; i < _items.size(); ++i) {
    if (_selectedId == _items[i].id) index = static_cast<int>(i);
  }
  const int next = std::clamp(index + delta, 0, static_cast<int>(_items.size()) - 1);
  if (next != index) openReport(_items[static_cast<std::size_t>(next)].id);
}

void FeedbackInboxScreen::jump(bool last) {
  if (_items.empty()) return;
  openReport(last ? _items.back().id : _items.front().id);
}

// Works out the row's place from its index, so rows must be exactly `rowHeight` high and in the
// order of `_items`. Row 10 begins at 10 * 56 + 8 = 568; in a viewport 400 high at offset 0 it
// ends too low at 624, and the bar moves to 624 + 8 - 400 = 232. Row 0 scrolls back to 0, which
// shows the top padding as well.
void FeedbackInboxScreen::reveal(const QString& id) {
  const auto found = std::find_if(_items.begin(), _items.end(), [&](const FeedbackItem& item) { return item.id == id; });
  if (found == _items.end()) return;
  QScrollBar* bar = _list->verticalScrollBar();
  const int index = static_cast<int>(found - _items.begin());
  const int top = index * rowHeight + listPadding;
  const int offset = bar->value();
  const int viewport = _list->viewport()->height();
  if (top < offset) {
    bar->setValue(index * rowHeight);
  } else if (top + rowHeight > offset + viewport) {
    bar->setValue(std::max(0, top + rowHeight + listPadding - viewport));
  }
}

// Rethrows to learn the type of the error. On true the page has already been redrawn, so callers
// stop there and show no error of their own. Nothing sets the flag back, so the page stays this
// way until it is left.
bool FeedbackInboxScreen::forbidden(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.status() != 403) return false;
  } catch (...) {
    return false;
  }
  _forbidden = true;
  render();
  return true;
}

void FeedbackInboxScreen::replaceItem(const QString& id, FeedbackStatus status) {
  for (FeedbackItem& item : _items) {
    if (item.id == id) item = item.withStatus(status);
  }
}

// Works on the open report, so it does nothing while one is still being fetched, and picking the
// status already set sends no request. The old status and a new ticket are taken before the change
// and travel with the job for a possible rollback.
void FeedbackInboxScreen::setReportStatus(FeedbackStatus status) {
  if (!_report || _report->status == status) return;
  const FeedbackStatus old = _report->status;
  const QString id = _report->id;
  const std::uint64_t ticket = ++_statusCounter;
  _tickets[id] = ticket;
  _report = _report->withStatus(status);
  replaceItem(id, status);
  render();

  QPointer<FeedbackInboxScreen> self = this;
  std::shared_ptr<FeedbackApi> api = _api;
  // `run` holds the service and not the page, so a queued change is still sent after the page is
  // closed; `failed` then finds the guard empty and does nothing.
  StatusQueue::push(
      _queue, {.run = [api, id, status]() -> QCoro::Task<> { (void)co_await api->setStatus(id, status); },
               .failed =
                   [self, id, ticket, old](std::exception_ptr failure) {
                     if (!self || self->forbidden(failure)) return;
                     // A later change of the same report stands; only the latest may roll it back.
                     if (self->_tickets[id] != ticket) return;
                     self->replaceItem(id, old);
                     if (self->_report && self->_report->id == id) self->_report = self->_report->withStatus(old);
                     self->render();
                     BrindleToast::show(self, QStringLiteral("Couldn't change the status."));
                   }});
}

void FeedbackInboxScreen::copy(const QString& text, const QString& toast) {
  QGuiApplication::clipboard()->setText(text);
  BrindleToast::show(this, toast);
}

void FeedbackInboxScreen::render() {
  _kindSelect->setEnabled(!_forbidden);
  _statusSelect->setEnabled(!_forbidden);
  // The panes are hidden and not redrawn after this, and the filters lose their handlers, so they
  // start no further load.
  if (_forbidden) {
    _kindSelect->setOnChanged({});
    _statusSelect->setOnChanged({});
  }
  _forbiddenView->setVisible(_forbidden);
  _panes->setVisible(!_forbidden);
  _progress->setVisible(_loading && !_forbidden);
  if (_forbidden) return;
  renderList();
  renderDetail();
}

void FeedbackInboxScreen::renderList() {
  const std::vector<FeedbackItem> shown = _loading ? std::vector<FeedbackItem>() : _items;
  const QString count =
      shown.empty() ? QString() : feedbackCountLine(static_cast<int>(shown.size()), _cursor.has_value(), _statusFilter);
  _list->showItems(shown, _selectedId, count, [this](const QString& id) {
                // A click hands the focus to the list, so the keys go on from the clicked row.
                _list->setFocus(Qt::MouseFocusReason);
                openReport(id);
              });
  // Needed besides the scroll signal, because rows that don't fill the viewport never move the
  // scroll bar.
  QTimer::singleShot(0, this, [self = QPointer(this)] {
    if (self) self->maybeLoadMore();
  });
}

// The order of the cases matters: a failed load also leaves `_items` empty, so the error is tested
// before the empty inbox. The blank view at the end stands while the selected report is on its
// way.
void FeedbackInboxScreen::renderDetail() {
  QWidget* view = nullptr;
  if (_loading) {
    view = feedbackInboxCentred({}, QStringLiteral("Gathering reports…"));
  } else if (_loadError) {
    view = feedbackInboxCentred(describeError(_loadError), {}, QStringLiteral("Try again"),
                                QStringLiteral("inbox.retry"), [this] { load(); });
  } else if (_items.empty()) {
    // Only an empty list under the starting filters means there is nothing to do; under others it
    // says just that nothing matched.
    const bool defaults = !_kindFilter && _statusFilter == InboxStatusFilter::open;
    view = defaults ? feedbackInboxCentred(QStringLiteral("All caught up."),
                                           QStringLiteral("New reports from the game menu land here."))
                    : feedbackInboxCentred(QStringLiteral("No reports match these filters."));
    view->setObjectName(QStringLiteral("inbox.empty"));
  } else if (_reportError && _selectedId) {
    const QString id = *_selectedId;
    view = feedbackInboxCentred(describeError(_reportError), {}, QStringLiteral("Try again"),
                                QStringLiteral("inbox.retryReport"), [this, id] { openReport(id); });
  } else if (_report) {
    view = new FeedbackReportView(
        *_report, {.setStatus = [this](FeedbackStatus status) { setReportStatus(status); },
                   .copy = [this](const QString& text, const QString& toast) { copy(text, toast); }});
  } else {
    view = new QWidget;
  }
  // The old view may be the one whose press led here: it goes once control is back in the event loop.
  const bool sameReport = _report && _detail->widget() && _detail->widget()->objectName() == _report->id;
  // A redraw of the same report, as after a status change, keeps the reading position; other views
  // start at the top.
  const int offset = sameReport ? _detail->verticalScrollBar()->value() : 0;
  if (QWidget* old = _detail->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  setClearScrollWidget(*_detail, view);
  _detail->verticalScrollBar()->setValue(offset);
}

}  // namespace app
