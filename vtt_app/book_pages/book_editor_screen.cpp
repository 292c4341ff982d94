/*
 * Builds the editor page for a campaign's adventure book and keeps it in step with the stored
 * book. The page listens to the book provider, and rebuild() then picks the loading, problem or
 * editor body, refreshes the outline and reuses or replaces the page of the chosen node. Typed
 * text goes to a shared BookBodySaver, whose state the header shows, while moves and changes of
 * kind go to the BookController. Selecting a node or block first closes and flushes the open
 * block, then rebuilds. Closing and quitting both flush the saver and ask before a failed change
 * is lost. BookEditorScreen::open() runs the page as a route and returns the id of the node that
 * was selected at the end.
 */
#include "vtt_app/book_pages/book_editor_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/app/quit_guards.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_details_dialog.h"
#include "vtt_app/book_pages/handout_outline_groups.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int kBookEditorHeader = 52;
// Both guide notes below and the menu's "How this works" use this one key; a note filed under
// another string would not be brought back by that menu item.
const QString kBookEditorArea = QStringLiteral("book-editor");

// One line of text cut with an ellipsis at whatever width it is given; the whole text as its tooltip.
class BookEditorLine final : public QLabel {
 public:
  // `maxWidth` caps the size hint alone, and 0 means no cap. A caller that wants a hard limit must
  // also set the widget's maximum width, as the save status does.
  BookEditorLine(const TextStyle& style, int maxWidth, QWidget* parent) : QLabel(parent), _maxWidth(maxWidth) {
    applyTextStyle(*this, style);
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout squeeze the label below the width of its text; otherwise a long name
    // would push the rest of its row aside instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }
  void setFull(const QString& text) {
    // An unchanged text is skipped only while something is drawn: a label whose cut text came out
    // empty is fitted again.
    if (text == _full && !QLabel::text().isEmpty()) return;
    _full = text;
    setToolTip(text);
    setAccessibleName(text);
    fit();
    // The hint follows the whole text, which can change while the cut text stays the same, so the
    // layout has to be told here.
    updateGeometry();
  }
  const QString& full() const { return _full; }
  // Measured from the whole text, never from the cut one, or a label once shortened would go on
  // asking for the short width. With a cap of 320, a text 100 px wide asks for 102 and one of 500
  // px asks for 320; the 2 px make up for the fraction the cast drops.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    const double wanted = metrics.horizontalAdvance(_full) + 2;
    const int width = _maxWidth > 0 ? std::min<int>(static_cast<int>(wanted), _maxWidth) : static_cast<int>(wanted);
    return {width, static_cast<int>(metrics.height()) + 2};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  // Cuts from `_full` each time, so the words come back when the label grows. It calls QLabel's
  // own setText() and leaves `_full` alone, which is why resizeEvent() can call it freely.
  void fit() { QLabel::setText(QFontMetricsF(font()).elidedText(_full, Qt::ElideRight, std::max(0, width()))); }
  QString _full;
  int _maxWidth;
};

// The ground of the page area: a press that no block or control took closes the open block.
class BookEditorGround final : public QWidget {
 public:
  BookEditorGround(std::function<void()> onPress, QWidget* parent) : QWidget(parent), _onPress(std::move(onPress)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && _onPress) _onPress();
    // Accepted whichever button was pressed, so the press doesn't travel on to the widgets behind
    // the ground.
    event->accept();
  }

 private:
  std::function<void()> _onPress;
};

// `column` centred at most `width` wide; a row of stretches rather than an alignment, so that its wrapped texts
// are measured at the width they get.
QHBoxLayout* bookEditorCentred(QWidget* column, int width) {
  column->setMaximumWidth(width);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  // The 1000 against 1 and 1 gives the column nearly the whole row until it meets its maximum
  // width; what is left is then shared by the two sides. In a row of 1000 px, a column limited to
  // 480 leaves 260 on each side.
  row->addWidget(column, 1000);
  row->addStretch(1);
  return row;
}

BookController& bookEditorController(platform::ProviderContainer& container, const QString& campaignId) {
  return container.read(bookProvider(campaignId).notifier());
}

}  // namespace

// ---- the save status ----

BookSaveStatus::BookSaveStatus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("book-save-state"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  const TextStyle& small = appTheme().text.bodySmall;
  _icon = new BrindleIconMark(icons::errorMark, palette::error, 16, this);
  row->addWidget(_icon, 0, Qt::AlignVCenter);
  _label = styledLabel(QStringLiteral("Saved"), small.withColor(palette::secondary), this);
  _label->setObjectName(QStringLiteral("book-save-state-text"));
  row->addWidget(_label, 0, Qt::AlignVCenter);
  _detail = new BookEditorLine(small.withColor(palette::onErrorContainer), 320, this);
  _detail->setObjectName(QStringLiteral("book-save-state-detail"));
  _detail->setMaximumWidth(320);
  // Replaces the Ignored policy set by BookEditorLine, so that the width the detail's text asks
  // for counts in this row, up to the 320 limit.
  _detail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  row->addWidget(_detail, 1, Qt::AlignVCenter);
  _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::text, this);
  _retry->setObjectName(QStringLiteral("book-save-retry"));
  _retry->setFixedHeight(28);
  _retry->setOnPressed([this] {
    if (_onRetry) _onRetry();
  });
  row->addWidget(_retry, 0, Qt::AlignVCenter);
  // These three belong to a failure alone. They start hidden to match the "Saved" label, and
  // show() brings them out.
  _icon->hide();
  _detail->hide();
  _retry->hide();
}

// Failure wins over saving: when both hold, the label reads "Couldn't save:" and not "Saving…".
void BookSaveStatus::show(const BookBodySaver& saver) {
  const Shown next{.failed = saver.failed(), .saving = saver.hasUnsaved(), .detail = saver.failure()};
  // refreshStatus() comes here after each rebuild and each change in the saver, mostly with
  // nothing new. Stopping on an equal state keeps a screen reader from being told the same thing
  // again. `_shown` is empty before the first call, so that one always goes through.
  if (_shown == next) return;
  _shown = next;
  if (next.failed) {
    _label->setText(QStringLiteral("Couldn't save:"));
    _label->setStyleSheet({});
    applyTextStyle(*_label, appTheme().text.bodySmall.withColor(palette::onErrorContainer));
  } else {
    _label->setText(next.saving ? QStringLiteral("Saving…") : QStringLiteral("Saved"));
    applyTextStyle(*_label, appTheme().text.bodySmall.withColor(palette::secondary));
  }
  // The cast holds because the constructor puts a BookEditorLine in `_detail`; a label of another
  // type there would break it.
  static_cast<BookEditorLine*>(_detail)->setFull(next.failed ? next.detail.value_or(QString()) : QString());
  _icon->setVisible(next.failed);
  _detail->setVisible(next.failed && next.detail);
  _retry->setVisible(next.failed);
  // Read out as it changes: the status is the page's live region.
  setAccessibleName(text());
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

// Takes the detail from `_shown` and not from its label, which may hold a text cut with an
// ellipsis. A failure with the detail "disk full" reads "Couldn't save: disk full".
QString BookSaveStatus::text() const {
  if (!_shown || !_shown->failed) return _label->text();
  return _shown->detail ? _label->text() + QLatin1Char(' ') + *_shown->detail : _label->text();
}

// ---- the page ----

BookEditorPage::BookEditorPage(platform::ProviderContainer& container, QString campaignId, QString campaignName,
                               std::optional<QString> nodeId, std::optional<BookEditorShowing> showing, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _campaignName(std::move(campaignName)),
      _selected(std::move(nodeId)),
      _saver(std::make_shared<BookBodySaver>(container, _campaignId)),
      _showing(std::move(showing)) {
  setObjectName(QStringLiteral("book-editor-page"));
  setFocusPolicy(Qt::StrongFocus);
  const TextTheme& text = appTheme().text;
  // The callbacks hold this pointer rather than `this`, since tasks and the shared saver can
  // outlive the page; it turns null once the page is destroyed, and each callback checks it first.
  const QPointer<BookEditorPage> self = this;

  _bed = new QWidget;
  auto* backdrop = new TitleBackdrop(_bed, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(backdrop);

  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header.
  auto* header = new QWidget(inner);
  header->setFixedHeight(kBookEditorHeader);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(28, 0, 12, 0);
  headerRow->setSpacing(12);
  auto* title = new BookEditorLine(AppFonts::title(18), 0, header);
  title->setObjectName(QStringLiteral("book-editor-title"));
  title->setFull(QStringLiteral("Adventure Book · ") + _campaignName);
  _title = title;
  headerRow->addWidget(_title, 1, Qt::AlignVCenter);
  _status = new BookSaveStatus(header);
  _status->setOnRetry([self] {
    if (self) self->_saver->retry();
  });
  headerRow->addWidget(_status, 0, Qt::AlignVCenter);
  _more = new BrindleMenuButton(icons::more,
                                {BrindleMenuItem{.value = QStringLiteral("details"), .label = QStringLiteral("Book details…"),
                                                 .key = QStringLiteral("book-details")},
                                 BrindleMenuItem{.value = QStringLiteral("how"), .label = QStringLiteral("How this works"),
                                                 .key = QStringLiteral("how-this-works")}},
                                header);
  _more->setObjectName(QStringLiteral("book-editor-more"));
  _more->setTooltip(QStringLiteral("More"));
  _more->setOnSelected([self](const QVariant& value) {
    if (!self) return;
    // The items are told apart by their `value` strings alone. A new item needs its own branch
    // here, or choosing it does nothing.
    if (value.toString() == QStringLiteral("details")) {
      self->run(self->details(), "Editing the book's details");
    } else if (value.toString() == QStringLiteral("how")) {
      self->run(self->_container.read(guideNotesProvider.notifier()).bringBack(kBookEditorArea), "Bringing the notes back");
    }
  });
  headerRow->addWidget(_more, 0, Qt::AlignVCenter);
  _close = new BrindleIconButton(icons::close, header);
  _close->setObjectName(QStringLiteral("book-editor-close"));
  _close->setTooltip(QStringLiteral("Close (Esc)"));
  _close->setOnPressed([self] {
    if (self) self->run(self->close(), "Closing the book editor");
  });
  headerRow->addWidget(_close, 0, Qt::AlignVCenter);
  column->addWidget(header);
  column->addWidget(brindleDivider(inner));

  // The bodies: the outline and page, the problem panel, the first load.
  auto* bodies = new QWidget(inner);
  _bodies = new QStackedLayout(bodies);

  _editorBody = new QWidget(bodies);
  auto* editorRow = new QHBoxLayout(_editorBody);
  editorRow->setContentsMargins(0, 0, 0, 0);
  editorRow->setSpacing(0);
  auto* outlineScroll = new QScrollArea(_editorBody);
  outlineScroll->setObjectName(QStringLiteral("book-editor-outline-pane"));
  makeScrollClear(*outlineScroll);
  outlineScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outlineScroll->setWidgetResizable(true);
  outlineScroll->setFixedWidth(outlineWidth);
  _outlinePane = outlineScroll;
  // The callbacks that need the book read it when they are called and do nothing while none is
  // loaded, so the outline's actions work on the current book and not on the one it was filled
  // from.
  _outline = new BookOutline(
      {.onSelect = [self](const BookNode& node) { if (self) self->selectNode(node); },
       .onAction = [self](const BookNode& node, OutlineAction action) {
         if (self && self->book()) self->run(self->outlineAction(*self->book(), node, action), "A book outline action");
       },
       .onDrop = [self](const BookNode& dragged, const BookNode& target) {
         if (self) self->run(self->drop(dragged, target), "Moving a book node");
       },
       .onAddChapter = [self] {
         if (self && self->book()) self->run(self->addChapter(*self->book()), "Adding a chapter");
       }});
  _outline->setObjectName(QStringLiteral("book-editor-outline"));
  _outline->setContentsMargins(0, 4, 0, 16);
  _outline->setHeader(new GuideNote(
      container,
      {.area = kBookEditorArea,
       .note = QStringLiteral("how-the-book-works"),
       .title = QStringLiteral("How the book works"),
       .body = QStringLiteral("Write your adventure in chapters and sections, the way a printed one is laid out. Nothing "
                              "here reaches your players until you reveal it at the table, one piece at a time, from "
                              "the Book tab."),
       .padding = QMargins(8, 4, 8, 12)}));
  // Where the campaign's handouts and roll tables are listed.
  auto* extras = new QWidget;
  extras->setObjectName(QStringLiteral("book-editor-groups"));
  auto* extrasColumn = new QVBoxLayout(extras);
  extrasColumn->setContentsMargins(0, 0, 0, 0);
  _groups = new HandoutOutlineGroups(
      container, _campaignId,
      {.onSelect = [self](const ExtraSelection& chosen) { if (self) self->selectExtra(chosen); },
       .onAddHandout = [self] { if (self) self->run(self->addHandout(), "Adding a handout"); },
       .onAddTable = [self] { if (self) self->run(self->addTable(), "Adding a roll table"); },
       .onDelete = [self](const ExtraSelection& chosen) { if (self) self->run(self->deleteExtra(chosen), "Deleting a handout or table"); }},
      extras);
  extrasColumn->addWidget(_groups);
  _outline->setExtras(extras);
  setClearScrollWidget(*outlineScroll, _outline);
  editorRow->addWidget(outlineScroll);
  editorRow->addWidget(brindleDivider(_editorBody, Qt::Vertical));

  _pageSide = new QWidget(_editorBody);
  // Two sides share this place: the scrolled page area and the page of an empty book. rebuild()
  // decides which is on top.
  _pageSides = new QStackedLayout(_pageSide);
  _area = new QScrollArea(_pageSide);
  _area->setObjectName(QStringLiteral("book-editor-page-area"));
  makeScrollClear(*_area);
  _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _area->setWidgetResizable(true);
  auto* ground = new BookEditorGround([self] { if (self) self->leaveBlock(); }, _area);
  ground->setObjectName(QStringLiteral("book-editor-ground"));
  auto* groundColumn = new QVBoxLayout(ground);
  groundColumn->setContentsMargins(40, 32, 40, 48);
  groundColumn->setSpacing(0);
  auto* sheet = new QWidget(ground);
  // Left empty here; showNodePage() adds the BookPage of the chosen node.
  _pageColumn = new QVBoxLayout(sheet);
  _pageColumn->setContentsMargins(0, 0, 0, 0);
  _pageColumn->setSpacing(0);
  groundColumn->addLayout(bookEditorCentred(sheet, pageWidth));
  groundColumn->addStretch(1);
  setClearScrollWidget(*_area, ground);
  _pageSides->addWidget(_area);

  // The empty book's page.
  _empty = new QWidget(_pageSide);
  _empty->setObjectName(QStringLiteral("book-editor-empty"));
  {
    auto* centre = new QVBoxLayout(_empty);
    centre->setContentsMargins(40, 32, 40, 48);
    auto* box = new QWidget(_empty);
    auto* boxColumn = titleColumn(box);
    boxColumn->addWidget(titleText(QStringLiteral("Write it the way you'd read it at the table.\nNothing here reaches "
                                                  "your players until you reveal it."),
                                   text.bodyLarge, box));
    boxColumn->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    _startWriting = new BrindleButton(QStringLiteral("Start writing"), BrindleButtonKind::primary, box);
    _startWriting->setObjectName(QStringLiteral("book-start-writing"));
    _startWriting->setOnPressed([self] {
      if (self) self->run(self->startWriting(), "Starting the book");
    });
    buttons->addWidget(_startWriting);
    _startSample = new BrindleButton(QStringLiteral("Start from a sample chapter"), BrindleButtonKind::tonal, box);
    _startSample->setObjectName(QStringLiteral("book-start-sample"));
    _startSample->setOnPressed([self] {
      if (self) self->run(self->startFromSample(), "Writing the sample chapter");
    });
    buttons->addWidget(_startSample);
    buttons->addStretch(1);
    boxColumn->addLayout(buttons);
    boxColumn->addSpacing(14);
    boxColumn->addWidget(titleText(QStringLiteral("The sample is a short chapter with two areas, a read-aloud and a "
                                                  "monster, on your first scene. Edit it or delete it when you're done "
                                                  "looking."),
                                   text.bodySmall.withColor(palette::secondary), box));
    centre->addStretch(1);
    centre->addLayout(bookEditorCentred(box, 480));
    centre->addStretch(1);
  }
  _pageSides->addWidget(_empty);
  editorRow->addWidget(_pageSide, 1);
  _bodies->addWidget(_editorBody);

  _problemPane = new QWidget(bodies);
  {
    auto* centre = new QVBoxLayout(_problemPane);
    centre->addStretch(1);
    // Starts without a text, which rebuild() sets just before it brings this pane to the front.
    _problem = new PanelProblem({}, true, _problemPane);
    _problem->setObjectName(QStringLiteral("book-editor-problem"));
    centre->addWidget(_problem, 0, Qt::AlignHCenter);
    centre->addSpacing(14);
    _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _problemPane);
    _retry->setObjectName(QStringLiteral("book-editor-retry"));
    _retry->setOnPressed([self] {
      if (!self) return;
      self->_container.invalidate(bookProvider(self->_campaignId));
      // Rebuilt at once, so the pane follows the invalidated provider without waiting for the
      // book's watch to fire.
      self->rebuild();
    });
    centre->addWidget(_retry, 0, Qt::AlignHCenter);
    centre->addStretch(1);
  }
  _bodies->addWidget(_problemPane);

  _loadingPane = new QWidget(bodies);
  {
    auto* centre = new QVBoxLayout(_loadingPane);
    _loading = new QProgressBar(_loadingPane);
    _loading->setObjectName(QStringLiteral("book-editor-loading"));
    // Equal ends make Qt draw a busy bar, as there is no progress to measure.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedSize(240, 4);
    centre->addStretch(1);
    centre->addWidget(_loading, 0, Qt::AlignHCenter);
    centre->addStretch(1);
  }
  _bodies->addWidget(_loadingPane);
  column->addWidget(bodies, 1);

  _panel = new TitleSpreadPanel(inner);
  _panel->setObjectName(QStringLiteral("book-editor"));
  // Its place is set by hand: placePanel() works out the geometry at each resize and show.
  _settle = new TitleSettleIn(_panel, 0, _bed);

  // A change in the saver refreshes the status and no more. Rebuilding here would redo the outline
  // and page while the user types.
  _saver->setOnChanged([self] {
    if (self) self->refreshStatus();
  });
  _bookWatch = _container.listen(bookProvider(_campaignId), [self](const auto&) {
    if (self) self->rebuild();
  });
  // The chosen handout's or table's page comes and goes with its record in the list.
  const auto extraChanged = [self] {
    // The lists matter only while a handout or table is chosen. `_leavingExtra` holds the rebuild
    // back while the page is on its way out of one, since its own last save may change these
    // lists.
    if (self && self->_extra && !self->_leavingExtra) self->rebuild();
  };
  _extraWatches.push_back(_container.listen(handoutsProvider(_campaignId), [extraChanged](const auto&) { extraChanged(); }));
  _extraWatches.push_back(_container.listen(rollTablesProvider(_campaignId), [extraChanged](const auto&) { extraChanged(); }));
  if (_showing && _showing->shownHandouts) {
    _extraWatches.push_back(
        _showing->shownHandouts->listen([extraChanged](const table_state::ShownHandouts&) { extraChanged(); }));
  }
  // The guard gets the QPointer and not `this`, because settleBeforeQuit() waits for the save and
  // the page may be gone by then.
  _quitGuard = _container.read(quitGuardsProvider)->add([self] { return settleBeforeQuit(self); });
  // Installed on the application, so the page sees its keys before the focused child does; a text
  // field would otherwise use up Esc or Ctrl+Up itself.
  qApp->installEventFilter(this);
  // Comes last, because it touches the panes, outline, groups and status made above.
  rebuild();
}

BookEditorPage::~BookEditorPage() {
  qApp->removeEventFilter(this);
  // What is still pending, a failed body too, goes out without the page; its outcome shows nowhere.
  _saver->setOnChanged({});
  // The flush on the next line sends what the timer was waiting to send, so the timer has nothing
  // left to do.
  _saver->stopTimer();
  _saver->flush();
  // The watches go before dropExtraPage(), whose save may change the very lists they listen to.
  // The callbacks' own check would not help here: a QPointer to the page is not yet null while
  // this destructor body runs.
  _bookWatch.cancel();
  _extraWatches.clear();
  // Its pending save goes out now, counted by a saver that outlives the page.
  dropExtraPage();
  delete _settle;
}

// Points into the provider's value and is no copy, so use it at once and don't keep it across a
// co_await or anything that may change the book. Null while no book is loaded.
const Book* BookEditorPage::book() const {
  const std::optional<Book>& value = _container.read(bookProvider(_campaignId)).value();
  return value ? &*value : nullptr;
}

// A page that sits in no route counts as shown, so closeTask() doesn't give up on it at this
// check.
bool BookEditorPage::shown() const {
  const Route* route = Route::of(this);
  return !route || route->isActive();
}

// Starts a task that nobody waits for. `what` names it, and a failure goes to the app log's sink
// for "book", so callers here get no result back.
void BookEditorPage::run(QCoro::Task<> task, const char* what) {
  platform::detach(std::move(task), what, AppLog::shared().failureSink(QStringLiteral("book")));
}

// ---- building ----

void BookEditorPage::rebuild() {
  // A held book wins over an error: the error is looked at only when there is no value, so a book
  // already loaded stays on screen even if the state also carries a failure.
  const platform::AsyncValue<Book>& state = _container.read(bookProvider(_campaignId));
  const Book* loaded = state.value() ? &*state.value() : nullptr;
  if (!loaded) {
    // `_page` is a QPointer and turns null with this delete, so the next showNodePage() builds a
    // new page instead of refreshing a dead one.
    if (_page) delete _page.data();
    dropExtraPage();
    if (state.hasError()) {
      _problem->setText(describeError(state.exception()));
      _bodies->setCurrentWidget(_problemPane);
    } else {
      _bodies->setCurrentWidget(_loadingPane);
    }
    refreshStatus();
    return;
  }
  // A copy, since the provider may replace its value while the steps below run, and the page's
  // callbacks keep this book as well.
  const Book book = *loaded;
  // Bodies of blocks that are gone can never be saved.
  _saver->prune(book);
  // With nothing chosen, the first section is opened, or the first node when the book has chapters
  // only. A book with chapter A and its section A1 opens on A1; with A alone it opens on A.
  if (!_selected && !book.nodes().empty()) {
    const std::vector<BookNode> sections = book.sections();
    _selected = sections.empty() ? book.nodes().front().id() : sections.front().id();
  }
  _bodies->setCurrentWidget(_editorBody);
  const bool hasNodes = !book.nodes().empty();
  const bool extraShownNow = showExtraPage();
  // While a handout or table is chosen the outline marks no chapter or section; `_selected` waits for it.
  _outline->setBook(book, _extra ? std::nullopt : _selected);
  _outline->addChapterButton()->setVisible(hasNodes);
  _groups->setSelection(_extra);
  // Tested before `hasNodes`, so a handout or table can be shown in a book that has no chapters
  // yet. It uses the same scroll area as the node's page, which therefore has to go.
  if (extraShownNow) {
    if (_page) delete _page.data();
    _pageSides->setCurrentWidget(_area);
  } else if (hasNodes) {
    _pageSides->setCurrentWidget(_area);
    showNodePage(book);
  } else {
    if (_page) delete _page.data();
    _pageSides->setCurrentWidget(_empty);
  }
  refreshStatus();
}

// Refreshes the present page through setBook() while it shows the same node, which leaves the
// scroll position alone. Otherwise it builds a new page and scrolls to the top.
void BookEditorPage::showNodePage(const Book& book) {
  const std::optional<BookNode> node = _selected ? book.node(*_selected) : std::nullopt;
  // The chosen id may name a node this book doesn't hold, for instance one passed in at opening;
  // the page area then stays blank.
  if (!node) {
    if (_page) delete _page.data();
    return;
  }
  // Part of the test for reuse because the guide note is handed over only when a page is built. A
  // plain section turned into an area needs a new page, or the note would not appear.
  const bool area = !node->isChapter() && node->sectionKind() == SectionKind::area;
  if (_page && _page->node().id() == node->id() && _pageArea == area) {
    _page->setBook(book, *node, _editing, _revision, actionsFor(book, *node));
    return;
  }
  if (BookPage* old = _page.data()) {
    // Deleted on the event loop's next turn: a page of many blocks takes a good part of a frame to tear down,
    // and this frame builds the new one.
    old->hide();
    // Taken from its parent now, which also takes it out of the layout, so the old page and the
    // new one never stand under each other while the deletion waits.
    old->setParent(nullptr);
    old->deleteLater();
  }
  QWidget* note = nullptr;
  if (area) {
    note = new GuideNote(_container, {.area = kBookEditorArea,
                                      .note = QStringLiteral("areas"),
                                      .title = QStringLiteral("Areas"),
                                      .body = QStringLiteral("An area is a place on a map, like a room. Give it a key "
                                                             "(B3) and pin it on the map from the Book tab, so you can "
                                                             "find it mid-session.")});
  }
  _page = new BookPage(_container, _campaignId, book, *node, _editing, _revision, actionsFor(book, *node), note);
  _pageArea = area;
  // Counts pages built; a refresh through setBook() leaves it as it is.
  ++_pagesMade;
  _pageColumn->addWidget(_page);
  // Shown now, not on the layout's later turn: the open block takes the keys at once, so text typed straight
  // after "Start writing" or a new block lands in it.
  _page->show();
  _area->verticalScrollBar()->setValue(0);
}

void BookEditorPage::refreshStatus() { _status->show(*_saver); }

// Several callbacks keep copies of the book and node as they were when the page was filled, so a
// click acts on what was on show. rebuild() passes a fresh set with each refresh, which keeps the
// copies from growing old.
BookPageActions BookEditorPage::actionsFor(const Book& book, const BookNode& node) {
  const QPointer<BookEditorPage> self = this;
  return BookPageActions{
      .onSelectBlock = [self, book](const QString& blockId) { if (self) self->selectBlock(blockId, book); },
      .onChanged = [self](const BookBlock& block, const base::Json& body) { if (self) self->changed(block, body); },
      .onRevert = [self] { if (self) self->revertBlock(); },
      .onAddBlock = [self, node](BlockType type) { if (self) self->run(self->addBlock(node, type), "Adding a block"); },
      .onBlockAction =
          [self, book](const BookBlock& block, BlockAction action) {
            if (self) self->run(self->blockAction(book, block, action), "A block action");
          },
      .onReorder =
          [self, book, node](int from, int to) {
            const std::vector<BookBlock> blocks = book.blocksOf(node.id());
            // A block dropped on its own place needs no save, and a `from` outside the node's list
            // is ignored: with three blocks it must be 0, 1 or 2.
            if (!self || from == to || from < 0 || from >= static_cast<int>(blocks.size())) return;
            const BookBlock moved = blocks[static_cast<std::size_t>(from)];
            BookController* controller = &bookEditorController(self->_container, self->_campaignId);
            // The captures of a coroutine lambda live in the lambda object and not in the
            // coroutine's frame, so the callable has to stay alive until its task has ended. The
            // same goes for the three calls like it below.
            self->attempt(([controller, moved, to]() -> QCoro::Task<> { co_await controller->moveBlock(moved, to); }),
                      "Moving a block");
          },
      .onSectionKind =
          [self, node](SectionKind kind) {
            if (!self) return;
            BookController* controller = &bookEditorController(self->_container, self->_campaignId);
            self->attempt(([controller, node, kind]() -> QCoro::Task<> { co_await controller->setSectionKind(node, kind); }),
                      "Changing a section's kind");
          },
      .onChapterKind =
          [self, node](ChapterKind kind) {
            if (!self) return;
            BookController* controller = &bookEditorController(self->_container, self->_campaignId);
            self->attempt(([controller, node, kind]() -> QCoro::Task<> { co_await controller->setChapterKind(node, kind); }),
                      "Changing a chapter's kind");
          },
      .onLevelUp =
          [self, node](std::optional<LevelUp> levelUp) {
            if (!self) return;
            BookController* controller = &bookEditorController(self->_container, self->_campaignId);
            self->attempt(([controller, node, levelUp]() -> QCoro::Task<> { co_await controller->setLevelUp(node, levelUp); }),
                      "Changing a chapter's level-up");
          },
      .onOpenNode = [self](const BookNode& opened) { if (self) self->selectNode(opened); },
      .onAddSection = [self, node] { if (self) self->run(self->addSection(node), "Adding a section"); },
      .onLinkToSection = [self, book]() -> QCoro::Task<std::optional<std::pair<QString, base::BookLink>>> {
        // The caller awaits a task in either case, so a page that is gone answers with one that
        // yields nothing. This lambda captures nothing, so its task doesn't depend on the
        // temporary.
        if (!self) return []() -> QCoro::Task<std::optional<std::pair<QString, base::BookLink>>> { co_return std::nullopt; }();
        return self->linkToSection(book);
      },
  };
}

// ---- selection and open blocks ----

void BookEditorPage::openBlock(const BookBlock& block) {
  // Keeps the body as it was at opening, which revertBlock() goes back to. The two fields are set
  // together here and cleared together in closeBlock(); neither method rebuilds, so the caller
  // must.
  _editing = block.id();
  _editStart = block.body();
}

void BookEditorPage::closeBlock() {
  _editing.reset();
  _editStart.reset();
}

// leaveBlock() may already rebuild with the old selection, since the open block has to be closed
// and flushed first. The rebuild at the end is the one that shows the new node.
void BookEditorPage::selectNode(const BookNode& node) {
  leaveBlock();
  _extra.reset();
  _selected = node.id();
  rebuild();
}

void BookEditorPage::selectBlock(const QString& blockId, const Book& book) {
  // A press inside the block already open stops here; otherwise each click in its text would close
  // it, save and rebuild.
  if (_editing == blockId) return;
  leaveBlock();
  const auto found = std::find_if(book.blocks().begin(), book.blocks().end(),
                                  [&blockId](const BookBlock& block) { return block.id() == blockId; });
  // An id that isn't in the book leaves no block open, and the rebuild still shows the previous
  // one closed.
  if (found != book.blocks().end()) openBlock(*found);
  rebuild();
}

void BookEditorPage::leaveBlock() {
  if (!_editing) return;
  // Closed before the flush, so a rebuild that the save sets off already finds no open block.
  closeBlock();
  flush();
  rebuild();
}

// Goes to the saver without a rebuild, because the page already shows what was typed.
void BookEditorPage::changed(const BookBlock& block, const base::Json& body) { _saver->changed(block.id(), body); }

void BookEditorPage::revertBlock() {
  if (!_editing) return;
  const QString id = *_editing;
  const Book* current = book();
  std::optional<BookBlock> stored;
  if (current) {
    for (const BookBlock& block : current->blocks()) {
      if (block.id() == id) stored = block;
    }
  }
  // Undoing takes two steps, as part of the typing may be stored already. Say the block opened
  // with "A", "AB" was saved on the way and "ABC" is pending: take() drops "ABC", and since the
  // stored "AB" differs from "A", "A" is queued and sent by the flush below. If nothing was saved,
  // the stored body is still "A" and nothing is queued.
  _saver->take(id);
  if (stored && _editStart && stored->body() != *_editStart) _saver->restore(id, *_editStart);
  closeBlock();
  // The node is the same, so its page is reused, and when nothing had been saved the book is
  // unchanged too. The raised number is then what sets this refresh apart from an ordinary one.
  ++_revision;
  flush();
  rebuild();
}

std::shared_ptr<platform::Completion<>> BookEditorPage::flush() { return _saver->flush(); }

// One press undoes the open block, and only a further one, with no block open, closes the editor.
void BookEditorPage::escape() {
  if (_editing) {
    revertBlock();
  } else {
    run(close(), "Closing the book editor");
  }
}

// Walks the nodes in their listed order and skips chapters. With chapter, s1, s2, chapter, s3 and
// s2 chosen, a step of 1 passes the second chapter and lands on s3; from s3 nothing happens. With
// nothing chosen the index starts at -1, so a step down begins at the first node and a step up
// does nothing.
void BookEditorPage::stepSection(int step) {
  const Book* current = book();
  // A step of 0 must be refused, because the loop below would stand on a chapter for ever.
  if (!current || step == 0) return;
  const std::vector<BookNode>& nodes = current->nodes();
  int index = -1;
  for (int at = 0; at < static_cast<int>(nodes.size()); ++at) {
    if (_selected && nodes[static_cast<std::size_t>(at)].id() == *_selected) index = at;
  }
  index += step;
  while (index >= 0 && index < static_cast<int>(nodes.size())) {
    // A copy, since selectNode() flushes and rebuilds, and the book that `nodes` refers to may be
    // replaced meanwhile.
    const BookNode node = nodes[static_cast<std::size_t>(index)];
    if (!node.isChapter()) {
      selectNode(node);
      // Looked up after selectNode(), which has refilled the outline, and checked because the node
      // may have no row there.
      if (QWidget* row = focusFor(node.id())) row->setFocus(Qt::OtherFocusReason);
      return;
    }
    index += step;
  }
}

QWidget* BookEditorPage::focusFor(const QString& nodeId) const { return _outline->rowOf(nodeId); }

// ---- closing ----

QCoro::Task<> BookEditorPage::close() {
  // `_closeAsked` keeps a second Esc or click from starting another close, and with it a second
  // question, while the first is saving or waiting for an answer. It is cleared afterwards, so a
  // cancelled close can be tried again.
  if (_closing || _closeAsked) co_return;
  _closeAsked = true;
  const QPointer<BookEditorPage> self = this;
  co_await closeTask();
  // The route may have been popped and the page destroyed during the wait, so the member is
  // touched only if the page is still there.
  if (self) _closeAsked = false;
}

QCoro::Task<> BookEditorPage::closeTask() {
  const QPointer<BookEditorPage> self = this;
  // A share of its own keeps the saver alive through the waits below, even when the page goes.
  const std::shared_ptr<BookBodySaver> saver = _saver;
  // A saver that has already failed isn't tried again here; the user is asked straight away, and
  // "Try again" in the header is the way to repeat the save.
  if (!saver->failed()) co_await saver->flush()->wait();
  if (!self || !shown()) co_return;
  // Read again after the flush, which may itself have just failed.
  if (saver->failed()) {
    const bool lose = co_await confirm(this, QStringLiteral("It couldn't be saved. Closing now loses it."),
                                       QStringLiteral("Close without saving your last change?"), QStringLiteral("Close"),
                                       QStringLiteral("Cancel"));
    if (!self || !lose) co_return;
  }
  // The question may have stood open for a while, so the page must still be on show before its
  // route is touched.
  if (!shown()) co_return;
  // Must be set before the pop: open() lets a pop through only when isClosing() is true and
  // otherwise answers it by calling close() again.
  _closing = true;
  Route* route = Route::of(this);
  if (!route || !route->stack()) co_return;
  const QVariant result = _selected ? QVariant(*_selected) : QVariant();
  // pop() takes the topmost route, so it is right only while this one is on top; with another
  // route above, this one is removed by itself.
  if (route->isCurrent()) {
    route->stack()->pop(result);
  } else {
    route->stack()->removeRoute(*route);
  }
}

// Answers whether the app may quit: true when the page is gone or nothing is unsaved, otherwise
// what the user chooses.
QCoro::Task<bool> BookEditorPage::settleBeforeQuit(QPointer<BookEditorPage> page) {
  if (!page) co_return true;
  const std::shared_ptr<BookBodySaver> saver = page->_saver;
  if (!saver->failed()) {
    // The save chain, or the wait's end, whichever comes first.
    auto settled = std::make_shared<platform::Completion<>>();
    std::shared_ptr<platform::Completion<>> chain = saver->flush();
    // Tied to the application and not to the page, so the wait ends after `quitWait` even if the
    // page is destroyed meanwhile.
    QTimer::singleShot(quitWait, qApp, [settled] { settled->settle(); });
    // The two completions are passed as arguments and not captured, because a coroutine keeps its
    // parameters in its own frame while captures would vanish with this temporary lambda.
    platform::detach([](std::shared_ptr<platform::Completion<>> chain,
                        std::shared_ptr<platform::Completion<>> settled) -> QCoro::Task<> {
      co_await chain->wait();
      settled->settle();
    }(std::move(chain), settled), "Saving before quitting", {});
    co_await settled->wait();
  }
  if (!page) co_return true;
  // The wait can end with the save done, failed or still running. In the last case failed() is
  // false and hasUnsaved() true, so both must be asked before quitting in silence.
  if (!saver->failed() && !saver->hasUnsaved()) co_return true;
  const bool lose = co_await confirm(page, QStringLiteral("It couldn't be saved. Closing now loses it."),
                                     QStringLiteral("Close without saving your last change?"), QStringLiteral("Close"),
                                     QStringLiteral("Cancel"));
  co_return lose;
}

// ---- keys and placement ----

bool BookEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Events for the whole application pass through here, so everything but keys is let go first. Qt
  // sends a ShortcutOverride ahead of the key press; accepting it keeps a shortcut from taking the
  // key, which then arrives as an ordinary KeyPress.
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  // Qt also delivers keys to the window object, which is no widget; passing those on keeps the
  // cast below valid and the action from running twice.
  if (!watched->isWidgetType() || !isVisible()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget != this && !isAncestorOf(widget)) return false;
  Route* route = Route::of(this);
  // With another route on top, the keys belong to that one.
  if (route && !route->isCurrent()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrow keys can carry the keypad modifier, on macOS and on a number pad, and would then fail
  // the exact comparison with Ctrl.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  std::function<void()> action;
  if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    action = [this] { escape(); };
  } else if (key->key() == Qt::Key_S && modifiers == Qt::ControlModifier) {
    action = [this] { flush(); };
  } else if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && modifiers == Qt::ControlModifier && book()) {
    const int step = key->key() == Qt::Key_Up ? -1 : 1;
    action = [this, step] { stepSection(step); };
  }
  if (!action) return false;
  key->accept();
  // Acts on the KeyPress alone, so the override that came before it doesn't count as a second
  // press. A held Ctrl+Down goes on stepping, but a held Esc acts once; repeated, it would undo
  // the block and then close the editor.
  if (type == QEvent::KeyPress && !key->isAutoRepeat()) action();
  if (type == QEvent::KeyPress && key->isAutoRepeat() && key->key() != Qt::Key_Escape) action();
  return true;
}

// Keeps 48 px free in each direction, up to 1280 by 940. A page of 1000 by 700 gets a panel of 952
// by 652. The height never falls below 420, even when the page itself is lower.
QSize BookEditorPage::panelSize(QSize available) {
  return {std::max(0, std::min(available.width() - 48, 1280)), std::max(std::min(available.height() - 48, 940), 420)};
}

void BookEditorPage::placePanel() {
  const QSize panel = panelSize(size());
  // Centred, but never above the top edge: a page 400 high gets a panel of 420, and the -10 this
  // gives becomes 0, so the header with its close button stays in view.
  const QPoint corner((width() - panel.width()) / 2, std::max(0, (height() - panel.height()) / 2));
  _settle->setGeometry(QRect(corner, QSize(panel.width(), panel.height() + TitleSettleIn::rise)));
}

void BookEditorPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePanel();
}

void BookEditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placePanel();
  settleTitleFocus(this, {_startWriting, _retry});
}

// ---------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> BookEditorScreen::open(QWidget* context, platform::ProviderContainer& container,
                                                           QString campaignId, QString campaignName,
                                                           std::optional<QString> nodeId,
                                                           std::optional<BookEditorShowing> showing) {
  auto page = std::make_unique<BookEditorPage>(container, std::move(campaignId), std::move(campaignName),
                                               std::move(nodeId), std::move(showing));
  // Taken before the page is moved into the route, as `page` is empty afterwards.
  const QPointer<BookEditorPage> self = page.get();
  QPointer<Route> route = openTitlePage(context, std::move(page), QStringLiteral("book-editor"));
  // Without a route there is nothing to wait for, and the caller gets the same answer as from an
  // editor closed with nothing selected.
  if (!route) co_return std::nullopt;
  // Only the editor's own close pops it: every other pop runs that close (which saves and may ask).
  characters::popThroughClose(
      *route, QPointer<QWidget>(self.data()), [self] { return !self || self->isClosing(); },
      [self] {
        if (self) platform::detach(self->close(), "Closing the book editor", AppLog::shared().failureSink(QStringLiteral("book")));
      });
  const QVariant popped = co_await route->result();
  // closeTask() pops an invalid value when no node was selected, as in a book left empty.
  if (!popped.isValid() || popped.isNull()) co_return std::nullopt;
  co_return popped.toString();
}

}  // namespace app
