/*
 * Shows a campaign's book as pages to turn, between a header and a bottom bar. A change to the
 * book, the scenes or the settled page size reaches `rebuild()`, which queues a layout; when the
 * layout controller publishes pages, `flowed()` lands on the remembered place and `rebuildBody()`
 * draws the closed board or the framed pages. `_position` indexes what is visible and depends on
 * the page size, while `_placeId` names the section being read and so survives a new layout.
 * `_pending` marks a turn to pages that are not laid out yet.
 */
#include "vtt_app/book_pages/book_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <variant>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/reader/book_cover.h"
#include "vtt_app/book_pages/book_cover_views.h"
#include "vtt_app/book_pages/book_frame.h"
#include "vtt_app/book_pages/book_table_roll.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/book_pages/widget_unit_measurer.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// What the closed book holds while the book opens: the words above an endless progress bar.
QWidget* readerOpeningView(QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("book-reader-opening"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addStretch();
  QLabel* words = styledLabel(QStringLiteral("Opening the book\u2026"), appTheme().text.bodyLarge.withColor(kReaderTitleColor), view);
  words->setAlignment(Qt::AlignHCenter);
  column->addWidget(words);
  auto* progress = new QProgressBar(view);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(160, 4);
  column->addWidget(progress, 0, Qt::AlignHCenter);
  column->addStretch();
  // The same view is also laid over the open book while a turn waits, so clicks have to fall
  // through to the pages and buttons beneath it.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

// What the closed book holds when the book could not be loaded at all.
QWidget* readerFailureView(std::function<void()> retry, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("book-reader-error"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addStretch();
  auto* icon = new QLabel(view);
  icon->setPixmap(brindleIcon(icons::errorMark, kReaderTitleColor).pixmap(32, 32));
  icon->setAlignment(Qt::AlignHCenter);
  column->addWidget(icon);
  QLabel* words = styledLabel(QStringLiteral("Couldn't open the book."), appTheme().text.bodyLarge.withColor(kReaderTitleColor), view);
  words->setAlignment(Qt::AlignHCenter);
  words->setWordWrap(true);
  column->addWidget(words);
  auto* again = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, view);
  again->setObjectName(QStringLiteral("book-reader-retry"));
  again->setOnPressed(std::move(retry));
  column->addWidget(again, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

// The closed book: one page-sized board in the book's place (on the right of a spread), holding `child`.
class ClosedBook final : public QWidget {
 public:
  // Takes over a child made without a parent, so deleting the board deletes the child too.
  ClosedBook(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) { _child->setParent(this); }

  void place(const BookPageMetrics& metrics) {
    const QSize page = metrics.page().toSize();
    const int x = metrics.spread() ? page.width() : 0;
    _board = QRect(QPoint(x, 0), page);
    // The widget takes the size of the whole book though only the board is painted, so that
    // centring it puts the board where the cover of the opened book will be. For a spread with
    // pages 400 wide the board starts at x = 400, and the left half stays bare.
    setFixedSize(metrics.book().toSize());
    _child->setGeometry(_board);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(_board, kClosedBookColor);
  }

 private:
  QWidget* _child;
  QRect _board;
};

// Whether a page view built for `leaf` of `before` draws that leaf of `now` alike: the same page size and
// numbering, and the very same cover, inside cover or chapter page. Contents pages show the pages their rows
// are on, which move as chapters are laid out, so they are always built again.
bool drawsAlike(const BookPages& before, const BookPages& now, std::size_t leaf) {
  // Completeness counts as numbering because the pages label gains its " of N" only once the
  // layout is complete. While the layout still grows, a different number of leaves alone does not
  // rule a page out; between two complete layouts it does.
  if (!(before.metrics() == now.metrics()) || before.complete() != now.complete()) return false;
  if (now.complete() && before.leaves().size() != now.leaves().size()) return false;
  if (leaf >= before.leaves().size() || leaf >= now.leaves().size()) return false;
  const BookLeaf& was = before.leaves()[leaf];
  const BookLeaf& is = now.leaves()[leaf];
  if (was.index() != is.index()) return false;
  if (const auto* chapter = std::get_if<ChapterLeaf>(&was)) {
    // Compared by address, not by content: only a page that shares its units with the earlier
    // publication counts as the same one. The `std::get` cannot throw, since the variant indexes
    // were found equal above.
    return &chapter->page.units() == &std::get<ChapterLeaf>(is).page.units();
  }
  return std::holds_alternative<CoverLeaf>(was) || std::holds_alternative<InsideCoverLeaf>(was);
}

}  // namespace

// ---- positions ----

int BookReader::positionCount(std::size_t leaves, bool spread) {
  // Position 0 is the cover alone. In a spread, later positions hold two leaves, so 6 leaves give
  // 4 positions: 0, then 1-2, 3-4 and 5. With single pages leaf 1, the inside cover, is skipped,
  // so 6 leaves give 5 positions. The result is at least 1 even with no leaves, which callers rely
  // on when they clamp to `count - 1`.
  const int count = static_cast<int>(leaves);
  if (spread) return count == 0 ? 1 : (count - 1 + 1) / 2 + 1;
  return std::max(1, count - 1);
}

// The inverse of `positionOfLeaf()`: position 2 of a spread holds leaves 3 and 4, while position 2
// of single pages holds leaf 3, always as the second of the pair. A leaf outside the book comes
// back empty, as on the right of a last spread that has only a left page.
LeafPair BookReader::leavesAt(int position, std::size_t leaves, bool spread) {
  // The index is signed so that the range check can catch a value below zero before it becomes a
  // `std::size_t`.
  const auto leaf = [&](long index) -> std::optional<std::size_t> {
    if (index < 0 || index >= static_cast<long>(leaves)) return std::nullopt;
    return static_cast<std::size_t>(index);
  };
  if (position <= 0) return {std::nullopt, leaf(0)};
  if (spread) return {leaf(2L * position - 1), leaf(2L * position)};
  return {std::nullopt, leaf(position + 1L)};
}

// In a spread leaves 3 and 4 both give (3 + 1) / 2 = 2 and (4 + 1) / 2 = 2. With single pages leaf
// 4 gives 3, and leaf 1, which has no position of its own there, gives the cover.
int BookReader::positionOfLeaf(std::size_t leaf, bool spread) {
  if (spread) return static_cast<int>((leaf + 1) / 2);
  return leaf > 1 ? static_cast<int>(leaf - 1) : 0;
}

// Height divided by width, so a picture 800 wide and 600 high gives 0.75. `QImageReader::size()`
// asks the format for the size without decoding the whole picture.
std::optional<double> BookReader::pictureAspectOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid()) throw base::FormatError("The picture's size can't be read");
  // A `QSize` with a zero side still counts as valid, so this check is what prevents the division
  // by zero.
  if (size.width() == 0) return std::nullopt;
  return static_cast<double>(size.height()) / size.width();
}

// ---- the pages label ----

QString BookReader::pagesLabelOf(int position, std::size_t leaves, bool spread, bool complete) {
  if (position <= 0) return QStringLiteral("Cover");
  // Page numbers start after the cover and the inside cover: leaf 2 is page 1. With 8 leaves in a
  // complete layout, position 2 of a spread holds leaves 3 and 4 and reads "Pages 2–3 of 6";
  // position 1 holds leaves 1 and 2 and reads "Page 1 of 6", as leaf 1 has no number. Before the
  // layout is complete the total is left out, because it would still change.
  const LeafPair shown = leavesAt(position, leaves, spread);
  std::vector<std::size_t> numbers;
  for (const std::optional<std::size_t>& leaf : {spread ? shown.first : std::nullopt, shown.second}) {
    if (leaf && *leaf >= 2) numbers.push_back(*leaf - 1);
  }
  const QString of = complete && leaves >= 2 ? QStringLiteral(" of ") + QString::number(leaves - 2) : QString();
  if (numbers.empty()) return QStringLiteral("Cover");
  if (numbers.size() == 1) return QStringLiteral("Page ") + QString::number(numbers.front()) + of;
  return QStringLiteral("Pages ") + QString::number(numbers.front()) + QStringLiteral("\u2013") + QString::number(numbers.back()) + of;
}

QString BookReader::pagesLabel(int position) const {
  const std::optional<BookPages>& published = pages();
  if (!published) return QStringLiteral("Cover");
  return pagesLabelOf(position, published->leaves().size(), published->metrics().spread(), published->complete());
}

// ---- the reader ----

BookReader::BookReader(platform::ProviderContainer& container, BookReaderOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)) {
  setObjectName(QStringLiteral("book-reader"));
  setFocusPolicy(Qt::StrongFocus);
  // Together with `metricsFor()` this holds a new page size back until resizing pauses. Taking
  // over `_nextMetrics` goes through `rebuild()`, so the book is laid out again for that size.
  _metricsTimer.setSingleShot(true);
  _metricsTimer.setInterval(kMetricsSettleMs);
  connect(&_metricsTimer, &QTimer::timeout, this, [this] {
    if (!_nextMetrics) return;
    _metrics = _nextMetrics;
    _nextMetrics.reset();
    rebuild();
  });

  const QPointer<BookReader> self = this;
  const QString campaignId = _options.campaignId;
  // The default measurer builds real page widgets to measure them. Its callbacks hold the reader
  // weakly, since the measurer is shared and may be asked after the reader is gone, and they look
  // up `_layout` and `_blockActions` at call time because neither is set yet here.
  auto measurer = _options.measurer;
  if (!measurer) {
    measurer = std::make_shared<WidgetUnitMeasurer>(
        [self]() -> Overlay* { return self ? Overlay::of(self) : nullptr; },
        [self, &container, campaignId](const FlowUnitPtr& unit, const BookPageMetrics& metrics) -> QWidget* {
          return new ReaderUnitView(container, {.unit = unit,
                                                .metrics = metrics,
                                                .campaignId = campaignId,
                                                .layout = self ? self->_layout.get() : nullptr,
                                                .actions = self ? self->_blockActions : BookBlockActions{.source = QStringLiteral("book-reader")}});
        },
        WidgetUnitMeasurer::Frame(), kMeasureBatch);
  }
  _layout = std::make_unique<BookLayoutController>([self](QString assetId) { return aspectOf(self, std::move(assetId)); },
                                                   std::move(measurer));
  _flowListener = _layout->listen([this] { flowed(); });

  _header = new QWidget(this);
  _header->setObjectName(QStringLiteral("book-reader-header"));
  // The header has to be built before the bar: `buildBar()` ends in `updateBar()`, which already
  // uses the select and the edit button.
  buildHeader();
  _bar = new QWidget(this);
  _bar->setObjectName(QStringLiteral("book-reader-bar"));
  buildBar();
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("book-reader-body"));

  // Scene names are handed to the layout, so a change of scenes needs a new layout just as a
  // change of the book does.
  const auto changed = [this](const auto&) { rebuild(); };
  _watching.push_back(container.listen(bookProvider(campaignId), changed));
  _watching.push_back(container.listen(scenesProvider(campaignId), changed));
  // Only so that the cover loads while the book is open.
  _watching.push_back(container.listen(bookCoverProvider(campaignId), [](const auto&) {}));
  // What is revealed and who is online change how pages are drawn but not where they break. The
  // pages are therefore rebuilt without a new layout, and raising `_pageInputs` stops
  // `rebuildBody()` from keeping the old views.
  const auto redrawn = [this](const auto&) {
    ++_pageInputs;
    rebuildBody();
  };
  if (_options.revealed) _watching.push_back(_options.revealed->listen(redrawn));
  if (_options.online) _watching.push_back(_options.online->listen(redrawn));

  // Set before the first `rebuild()`, so that the place's section is already in `_placeId` when
  // the first pages land.
  setPlace(_options.place);
  rebuild();
}

BookReader::~BookReader() {
  // The pages point into the layout controller: they go first.
  delete _frame;
  delete _closed;
  delete _opening;
  _metricsTimer.stop();
  // Both listeners are let go before the layout is disposed of, so that no late notice runs
  // `placeMoved()` or `flowed()` on a reader whose views are deleted.
  _placeListener = {};
  _flowListener = {};
  _layout->dispose();
}

// Drops the listener on the earlier place first. The new place's section is adopted silently only
// while nothing is published and no section is known; after that the reader keeps its own place,
// and later moves arrive through `placeMoved()`.
void BookReader::setPlace(BookPlace* place) {
  _options.place = place;
  _placeListener = {};
  if (!place) return;
  if (!_placeId && !pages()) _placeId = place->nodeId();
  _placeListener = place->listen([this] { placeMoved(); });
}

void BookReader::buildHeader() {
  auto* row = new QHBoxLayout(_header);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(8);
  // A back link replaces the close button at the far end, and both run the same `close` action.
  // The side panel button appears only when there is no back link and the host supplies the
  // action.
  if (_options.actions.backLabel) {
    auto* back = new BrindleButton(*_options.actions.backLabel, BrindleButtonKind::text, _header);
    back->setObjectName(QStringLiteral("book-reader-back-link"));
    back->setIcon(icons::backArrow);
    back->setOnPressed([this] {
      if (_options.actions.close) _options.actions.close();
    });
    row->addWidget(back, 0, Qt::AlignVCenter);
  } else if (_options.actions.showAsPanel) {
    auto* panel = new BrindleIconButton(icons::showAsPanel, _header);
    panel->setObjectName(QStringLiteral("book-reader-show-as-panel"));
    panel->setTooltip(QStringLiteral("Show as side panel"));
    panel->setOnTap([this] {
      if (_options.actions.showAsPanel) _options.actions.showAsPanel();
    });
    row->addWidget(panel, 0, Qt::AlignVCenter);
  }
  // This stretch and the one after the select share the spare width, which keeps the select
  // between the two groups of buttons.
  row->addStretch(1);
  _select = new BrindleSelect({}, _header);
  _select->setObjectName(QStringLiteral("book-reader-select"));
  _select->setLook(BrindleSelectLook::bare);
  _select->setMaximumWidth(360);
  _select->setOnChanged([this](const QVariant& value) { choose(value.toString()); });
  // Hidden, like the edit button below, until `updateBar()` finds a book that has nodes.
  _select->hide();
  row->addWidget(_select, 0, Qt::AlignVCenter);
  row->addStretch(1);
  _editButton = new BrindleButton(QStringLiteral("Edit"), BrindleButtonKind::tonal, _header);
  _editButton->setObjectName(QStringLiteral("book-reader-edit"));
  _editButton->setIcon(icons::draw);
  _editButton->setSemantics(BrindleSemantics{
      .label = QStringLiteral("Edit"),
      .tooltip = QStringLiteral("Edit (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("E")}) + u')'});
  _editButton->setOnPressed([this] { edit(); });
  _editButton->hide();
  row->addWidget(_editButton, 0, Qt::AlignVCenter);
  if (!_options.actions.backLabel) {
    auto* close = new BrindleIconButton(icons::close, _header);
    close->setObjectName(QStringLiteral("book-reader-close"));
    close->setTooltip(QStringLiteral("Close the book \u00B7 Esc"));
    close->setOnTap([this] {
      if (_options.actions.close) _options.actions.close();
    });
    row->addWidget(close, 0, Qt::AlignVCenter);
  }
}

void BookReader::buildBar() {
  auto* row = new QHBoxLayout(_bar);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(16);
  row->addStretch(1);
  _backButton = new BrindleButton(QStringLiteral("Back"), BrindleButtonKind::text, _bar);
  _backButton->setObjectName(QStringLiteral("book-reader-back"));
  _backButton->setIcon(icons::backArrow);
  row->addWidget(_backButton, 0, Qt::AlignVCenter);
  _pagesLabel = styledLabel(QStringLiteral("Cover"), appTheme().text.bodySmall.withColor(kReaderTitleColor), _bar);
  _pagesLabel->setObjectName(QStringLiteral("book-reader-pages"));
  _pagesLabel->setAlignment(Qt::AlignCenter);
  _pagesLabel->setMinimumWidth(120);
  row->addWidget(_pagesLabel, 0, Qt::AlignVCenter);
  _nextButton = new BrindleButton(QStringLiteral("Next"), BrindleButtonKind::text, _bar);
  _nextButton->setObjectName(QStringLiteral("book-reader-next"));
  _nextButton->setIcon(icons::chevronRight, true);
  row->addWidget(_nextButton, 0, Qt::AlignVCenter);
  row->addStretch(1);
  updateBar();
}

// Brings the bar and the header in line with `_position`, and is called on every path through
// `rebuildBody()`. A direction with nowhere to go gets an empty handler.
void BookReader::updateBar() {
  const std::optional<BookPages>& published = pages();
  const bool back = published && _position >= 1;
  // While the layout is incomplete, Next stays available on the last known position, because
  // `turnTo()` can wait for pages that are still to come.
  const bool next = published && (_position < positionCount() - 1 || !published->complete());
  _backButton->setOnPressed(back ? std::function<void()>([this] { step(-1); }) : std::function<void()>());
  _nextButton->setOnPressed(next ? std::function<void()>([this] { step(+1); }) : std::function<void()>());
  _backButton->setSemantics(BrindleSemantics{.label = back ? QStringLiteral("Back: ") + pagesLabel(_position - 1).toLower() : QStringLiteral("Back")});
  _nextButton->setSemantics(BrindleSemantics{.label = next ? QStringLiteral("Next: ") + pagesLabel(_position + 1).toLower() : QStringLiteral("Next")});
  _pagesLabel->setText(pagesLabel(_position));
  const Book* current = book();
  const bool hasNodes = current && !current->nodes().empty();
  _editButton->setVisible(hasNodes);
  _select->setVisible(hasNodes);
  if (!hasNodes) return;
  // This runs on each turn, so the menu is refilled only when the book's content differs from the
  // copy it was last filled from.
  if (!_selectBook || !(*_selectBook == *current)) {
    _selectBook = *current;
    std::vector<BrindleMenuItem> items{{.value = QStringLiteral("cover"), .label = QStringLiteral("Cover")},
                                       {.value = QStringLiteral("contents"), .label = QStringLiteral("Contents")}};
    for (const BookNode& node : current->nodes()) {
      // Indented per ancestor (a missing parent still counts); chapters in the title style. The label stays
      // plain, since the menu's type-ahead matches it.
      items.push_back({.value = node.id(),
                       .label = node.heading(),
                       .outline = {.indent = static_cast<std::int16_t>(std::min(12 * current->depthOf(node), 600)),
                                   .titled = node.isChapter()}});
    }
    _select->setItems(std::move(items));
  }
  // The place of the position; the cover or the contents where it has none.
  if (!published) {
    _select->setValue(QVariant());
  } else if (const std::optional<QString> place = placeAt(_position)) {
    _select->setValue(*place);
  } else {
    _select->setValue(_position > 0 ? QStringLiteral("contents") : QStringLiteral("cover"));
  }
}

// Position 1 stands for the contents in both layouts: it shows leaf 2, in a spread with the inside
// cover to its left. Other values are node ids, and an empty value turns nothing.
void BookReader::choose(const QString& value) {
  if (value == QStringLiteral("cover")) {
    turnTo(0);
  } else if (value == QStringLiteral("contents")) {
    turnTo(1);
  } else if (!value.isEmpty()) {
    turnToNode(value);
  }
}

const Book* BookReader::book() const {
  const auto& value = _container.read(bookProvider(_options.campaignId)).value();
  return value ? &*value : nullptr;
}

// A static coroutine with parameters taken by value, as references could dangle once it is
// suspended. The reader may be destroyed while the bytes load, so nothing after the `co_await`
// touches it. A picture whose size can't be read surfaces as an exception from the task.
QCoro::Task<std::optional<double>> BookReader::aspectOf(QPointer<BookReader> reader, QString assetId) {
  if (!reader) co_return std::nullopt;
  platform::ProviderContainer& container = reader->_container;
  const HandoutImageKey key{.assetId = assetId, .campaignId = reader->_options.campaignId};
  // Held while the bytes come, and let go on every path.
  const platform::Subscription holding = container.listen(handoutImageProvider(key), [](const auto&) {});
  auto bytes = container.read(handoutImageProvider(key).future());
  const QByteArray picture = co_await std::move(bytes);
  co_return pictureAspectOf(picture);
}

// Must run before `scope()` is taken, since pages get a copy of these actions. Without a tab, the
// placing, scene and table actions stay unset; without a tab controller there are no place labels.
void BookReader::recomputeBlockActions() {
  BookBlockActions actions{.source = QStringLiteral("book-reader"), .showStatBlock = _options.actions.showStatBlock};
  BookTabController* controller = _options.actions.tabController;
  if (controller) {
    actions.placeLabel = [controller](const BookBlock& block) { return controller->placeLabel(block); };
  }
  if (const BookTabActions* tab = _options.actions.tab) {
    actions.placeCreature = [tab, controller](const BookBlock& block, const rules::ContentEntry& entry) {
      if (tab->placeCreature) tab->placeCreature(entry);
      if (controller) controller->countPlaced(block.id());
    };
    actions.openScene = tab->openScene;
    // The roll runs detached and can be asked for by a page that outlives the reader, hence the
    // weak pointer instead of `this`.
    actions.rollTable = [self = QPointer<BookReader>(this)](const RollTable& table) {
      if (!self) return;
      platform::detach(rollBookTable(self, self->_container, self->_options.campaignId, table), "Rolling a book table", {});
    };
  }
  _blockActions = std::move(actions);
}

std::optional<QString> BookReader::chapterOf(const QString& nodeId) const {
  const Book* current = book();
  if (!current) return std::nullopt;
  const std::optional<BookNode> chapter = current->chapterOf(current->node(nodeId));
  return chapter ? std::optional<QString>(chapter->id()) : std::nullopt;
}

void BookReader::rebuild() {
  ++_pageInputs;
  recomputeBlockActions();
  const Book* current = book();
  if (current && current->nodes().empty() && !_emptiedCalled) {
    // The flag keeps further rebuilds of the emptied book from announcing it again. The
    // announcement waits for the event loop because the host may close the reader in answer, which
    // must not happen in the middle of this rebuild.
    _emptiedCalled = true;
    QTimer::singleShot(0, this, [this] {
      if (_options.actions.emptied) {
        _options.actions.emptied();
      } else if (_options.actions.close) {
        _options.actions.close();
      }
    });
  }
  // The body is redrawn at once with the pages already published; the new layout follows later and
  // redraws it through `flowed()`.
  if (current) requestLayout();
  rebuildBody();
}

// Gathers the requests made in one turn of the event loop into a single layout. The book, page
// size and scenes are read when the timer fires, so the layout works from the latest of them.
void BookReader::requestLayout() {
  if (_layoutQueued) return;
  _layoutQueued = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the layout starts, so that a change arriving from within it can queue another
    // one.
    _layoutQueued = false;
    const Book* current = book();
    // Without a page size there is nothing to fit to; `metricsFor()` asks again when the first
    // size is known.
    if (!current || !_metrics) return;
    SceneNames sceneNames;
    const auto& scenes = _container.read(scenesProvider(_options.campaignId)).value();
    // If the scenes have not loaded, the layout goes ahead without names, and the listener on the
    // scenes asks for a new one later. Pins to a scene that is not in the list are left out.
    if (scenes) {
      QHash<QString, QString> names;
      for (const SceneInfo& scene : *scenes) names.insert(scene.id(), scene.name());
      for (const AreaPin& pin : current->pins()) {
        if (const auto found = names.find(pin.sceneId()); found != names.end()) sceneNames.insert(pin.nodeId(), *found);
      }
    }
    _layout->layout(*current, *_metrics, sceneNames);
  });
}

// A snapshot for the pages: the data is copied in, so a page view keeps drawing from the state it
// was built with. The callbacks instead act on the live reader and check `self` first, because a
// page may call after the reader is gone. The const cast serves only those callbacks.
ReaderPageScope BookReader::scope() const {
  const QPointer<const BookReader> self = this;
  auto* reader = const_cast<BookReader*>(this);
  return ReaderPageScope{
      .campaignId = _options.campaignId,
      .title = _options.title,
      .book = book() ? *book() : Book(),
      .pages = pages(),
      .layout = _layout.get(),
      .revealed = std::make_shared<const table_state::RevealedBook>(_options.revealed ? _options.revealed->value()
                                                                                      : table_state::RevealedBook()),
      .blockActions = _blockActions,
      .tab = _options.actions.tab,
      .online = _options.online ? _options.online->value() : true,
      .turnToNode = [reader, self](const QString& nodeId) { if (self) reader->turnToNode(nodeId); },
      .edit = [reader, self](const std::optional<QString>& nodeId) { if (self) reader->edit(nodeId); },
      .follow = [reader, self](const base::BookLink& link) {
        if (self && reader->book()) reader->follow(*reader->book(), link);
      },
      .removePin = [reader, self](const QString& nodeId) {
        if (!self || !reader->book()) return;
        // The node is looked up in the current book and not in the snapshot, so a node removed
        // since the page was built is passed over.
        const std::optional<BookNode> node = reader->book()->node(nodeId);
        if (!node) return;
        platform::ProviderContainer& container = reader->_container;
        const QString campaignId = reader->_options.campaignId;
        const BookNode removed = *node;
        auto remove = [&container, campaignId, removed]() -> QCoro::Task<> {
          co_await container.read(bookProvider(campaignId).notifier()).removePin(removed);
        };
        platform::detach(guarded(reader, std::move(remove)), "Removing a pin", {});
      }};
}

void BookReader::rebuildBody() {
  const std::optional<BookPages>& published = pages();
  const auto& value = _container.read(bookProvider(_options.campaignId));
  if (!value.value() || !published) {
    // An error counts as failure only when there is no book at all. If an earlier value is still
    // held, the reader goes on with that one.
    const Closed shows = !value.value() && value.hasError() ? Closed::failed : Closed::opening;
    // The closed view is made anew only when its kind changes, so repeated rebuilds while loading
    // don't restart the progress bar.
    if (!_closed || shows != _closedShows) {
      delete _closed;
      QWidget* child = shows == Closed::failed
                           ? readerFailureView([this] { _container.invalidate(bookProvider(_options.campaignId)); }, nullptr)
                           : readerOpeningView(nullptr);
      _closed = new ClosedBook(child, _body);
      _closedShows = shows;
      _closed->show();
    }
    placeBody();
    updateBar();
    return;
  }
  if (_closed) {
    delete _closed;
    _closed = nullptr;
    _closedShows = Closed::none;
  }
  const BookPageMetrics metrics = published->metrics();
  const bool spreads = metrics.spread();
  const std::size_t leaves = published->leaves().size();
  // A new publication may have fewer leaves than the one before, so the position is brought back
  // into range before anything is looked up with it.
  _position = std::clamp(_position, 0, positionCount(leaves, spreads) - 1);
  const ReaderPageScope pageScope = scope();
  platform::ProviderContainer& container = _container;
  // A page built for the pages shown before still stands while nothing else it draws from changed.
  std::function<bool(std::size_t)> keeps;
  if (_shownPages && _shownInputs == _pageInputs) {
    // Both publications are copied into the check, so it does not depend on `_shownPages`, which
    // is overwritten just below.
    keeps = [before = *_shownPages, now = *published](std::size_t leaf) { return drawsAlike(before, now, leaf); };
  }
  _shownPages = published;
  _shownInputs = _pageInputs;
  // These callbacks capture values and not the published pages, so a view built later agrees with
  // the leaves counted here even if the layout has published again since.
  PageTurnPages turnPages{
      .pagesOf = [leaves, spreads](int position) { return leavesAt(position, leaves, spreads); },
      .pageBuilder = [&container, pageScope](std::size_t leaf, PageSide side) -> QWidget* {
        return new BookPageView(container, leaf, side, pageScope);
      },
      .pageSize = metrics.page().toSize(),
      .keeps = std::move(keeps)};
  // Made once and reconfigured from then on; a new `PageTurn` would have no earlier page views for
  // `keeps` to spare.
  if (!_frame) {
    _frame = new BookFrame(_body);
    _turn = new PageTurn();
    _frame->setChild(_turn);
    _frame->show();
  }
  _turn->configure(_position, spreads, std::move(turnPages));
  const LeafPair shown = leavesAt(_position, leaves, spreads);
  const int count = positionCount(leaves, spreads);
  const bool back = _position >= 1;
  const bool forward = _position < count - 1 || !published->complete();
  _frame->configure({.metrics = metrics,
                     .firstLeaf = static_cast<int>(shown.first ? *shown.first : shown.second.value_or(0)),
                     .leafCount = static_cast<int>(leaves),
                     .closed = spreads && _position == 0,
                     .onBack = back ? std::function<void()>([this] { step(-1); }) : std::function<void()>(),
                     .onForward = forward ? std::function<void()>([this] { step(+1); }) : std::function<void()>()});
  // A pending turn leaves the current pages up and adds the waiting notice over them; the notice
  // goes once `land()` has cleared `_pending`.
  if (_pending && !_opening) {
    _opening = readerOpeningView(_body);
    _opening->setAutoFillBackground(false);
    _opening->show();
  } else if (!_pending && _opening) {
    delete _opening;
    _opening = nullptr;
  }
  placeBody();
  updateBar();
}

// Needs the body's geometry and the size of the frame or board to be set already, so it comes last
// in `resizeEvent()` and after the frame is configured. It may run before either view exists.
void BookReader::placeBody() {
  const QRect area = _body->rect();
  // Sized from the reader's own metrics, as no pages need to be published while the closed board
  // shows.
  if (_closed && _metrics) {
    static_cast<ClosedBook*>(_closed)->place(*_metrics);
    _closed->move(area.center() - _closed->rect().center());
  }
  if (_frame) {
    _frame->move(area.center() - _frame->rect().center());
    if (_opening) {
      const std::optional<BookPages>& published = pages();
      const QSize page = published ? published->metrics().page().toSize() : QSize();
      const bool openSpread = published && published->metrics().spread() && _position > 0;
      const QRect book = _frame->bookRect().translated(_frame->pos());
      QRect over(QPoint(0, 0), page);
      // Over the right-hand page of an open spread, else over the middle of the book.
      over.moveCenter(openSpread ? QPoint(book.x() + page.width() * 3 / 2, book.y() + page.height() / 2) : book.center());
      // On the cover of a spread only the right half of the book is filled, so the notice is moved
      // off the empty left half.
      if (published && published->metrics().spread() && _position == 0) over.moveLeft(book.x() + page.width());
      _opening->setGeometry(over);
      _opening->raise();
    }
  }
}

void BookReader::resizeEvent(QResizeEvent*) {
  _header->setGeometry(0, 0, width(), kHeaderHeight);
  // In a window too low for both strips the bar stops below the header and the body shrinks to
  // zero height instead of going negative.
  _bar->setGeometry(0, std::max(kHeaderHeight, height() - kBarHeight), width(), kBarHeight);
  _body->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight - kBarHeight));
  // Before it is shown a widget's size is not yet the one its host gives it.
  if (isVisible()) metricsFor(size());
  placeBody();
}

void BookReader::showEvent(QShowEvent*) {
  metricsFor(size());
  placeBody();
  // Focus is taken on the first showing only, so that showing the reader again does not pull it
  // from where the user has put it.
  if (_focusTaken) return;
  _focusTaken = true;
  // After the first frame, so that the route's own focus has been placed.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) setFocus(Qt::OtherFocusReason);
  });
}

// The first size is used at once, since there is nothing to show before it. Later sizes wait for
// the timer, which restarts only when the fitted metrics differ from those already waiting:
// dragging from A through B to C lays out C alone, and ending back at A cancels the change.
void BookReader::metricsFor(QSizeF size) {
  const BookPageMetrics fitted = BookPageMetrics::fit(size);
  if (!_metrics) {
    _metrics = fitted;
    // With no book yet, the `rebuild()` that follows its loading asks for the layout.
    if (book()) requestLayout();
    return;
  }
  if (fitted == *_metrics) {
    _metricsTimer.stop();
    _nextMetrics.reset();
    return;
  }
  if (!_nextMetrics || !(fitted == *_nextMetrics)) {
    _nextMetrics = fitted;
    _metricsTimer.start();
  }
}

// ---- turning ----

int BookReader::positionCount() const {
  const std::optional<BookPages>& published = pages();
  // Before any pages exist there is one position, the cover.
  return published ? positionCount(published->leaves().size(), published->metrics().spread()) : 1;
}

bool BookReader::spread() const {
  const std::optional<BookPages>& published = pages();
  return published ? published->metrics().spread() : true;
}

// A known position is turned to at once, and in a complete layout an excessive target is clamped
// to the last. Otherwise the target waits in `_pending`: 5 leaves in a spread give positions 0 to
// 2, so a turn to 3 waits, and a next publication with 6 leaves lets `land()` take it.
void BookReader::turnTo(int target) {
  const std::optional<BookPages>& published = pages();
  if (!published) return;
  const int count = positionCount();
  if (target < count || published->complete()) {
    target = std::clamp(target, 0, count - 1);
    if (target != _position) {
      _position = target;
      remember();
      rebuildBody();
    }
    return;
  }
  _pending = target;
  rebuildBody();
}

// A section that starts on the visible pages wins over one that merely continues there, even when
// the heading is only on the right page. The cover, inside cover and contents have no place.
std::optional<QString> BookReader::placeAt(int position) const {
  const std::optional<BookPages>& published = pages();
  if (!published) return std::nullopt;
  const LeafPair shown = leavesAt(position, published->leaves().size(), spread());
  std::vector<std::size_t> leaves;
  if (spread() && shown.first) leaves.push_back(*shown.first);
  if (shown.second) leaves.push_back(*shown.second);
  for (std::size_t leaf : leaves) {
    if (const auto* chapter = std::get_if<ChapterLeaf>(&published->leaves()[leaf])) {
      const QStringList headings = chapter->page.headings();
      if (!headings.isEmpty()) return headings.front();
    }
  }
  for (std::size_t leaf : leaves) {
    if (std::holds_alternative<ChapterLeaf>(published->leaves()[leaf])) return published->placeOf(leaf);
  }
  return std::nullopt;
}

// Stores the place so that it can be found again after a new layout. The offset counts leaves past
// the one holding the heading: a section starting on leaf 4 and read at leaves 7 and 8 gives 7 - 4
// = 3.
void BookReader::remember() {
  _placeId = placeAt(_position);
  _placeOffset = 0;
  const std::optional<BookPages>& published = pages();
  if (_placeId && published) {
    const LeafPair shown = leavesAt(_position, published->leaves().size(), spread());
    const std::optional<std::size_t> first = spread() && shown.first ? shown.first : shown.second;
    const std::optional<std::size_t> holding = published->leafOf(*_placeId);
    // A heading on the right page of the visible spread would give -1, which is held at 0.
    if (first && holding) _placeOffset = std::max(0, static_cast<int>(*first) - static_cast<int>(*holding));
  }
  // The chapter is noted now because, once the section is deleted, the book can no longer tell
  // which chapter it was in.
  _chapterId = _placeId ? chapterOf(*_placeId) : std::nullopt;
  // `_placeId` is already set here, so `placeMoved()` sees the same id and does not turn again.
  if (_options.place) _options.place->move(_placeId);
}

void BookReader::turnToNode(const QString& nodeId) {
  // The place is stored before the pages are checked, so a call made before anything is published
  // still takes effect when the first pages land.
  _placeId = nodeId;
  _placeOffset = 0;
  _chapterId = chapterOf(nodeId);
  const std::optional<BookPages>& published = pages();
  if (!published) return;
  const std::optional<std::size_t> leaf = published->leafOf(nodeId);
  if (!leaf) {
    // -1 is no position: it means waiting for the section in `_placeId`, which `land()` looks up
    // again with each publication.
    _pending = -1;
    rebuildBody();
    return;
  }
  const int target = positionOfLeaf(*leaf, spread());
  if (target != _position) _position = target;
  if (_options.place) _options.place->move(nodeId);
  rebuildBody();
}

void BookReader::returnedTo(const std::optional<QString>& nodeId) {
  if (nodeId) turnToNode(*nodeId);
}

// An area link matches the first section with that key and skips chapters; other links match the
// first node with that anchor. A link without a match leaves the reader where it is.
void BookReader::follow(const Book& book, const base::BookLink& link) {
  std::optional<QString> target;
  if (const std::optional<std::string> area = link.areaKey()) {
    const QString key = QString::fromStdString(*area);
    for (const BookNode& node : book.nodes()) {
      if (!node.isChapter() && node.areaKey() == key) {
        target = node.id();
        break;
      }
    }
  } else {
    const QString anchor = QString::fromStdString(link.target());
    for (const BookNode& node : book.nodes()) {
      if (node.anchor() == anchor) {
        target = node.id();
        break;
      }
    }
  }
  if (target) turnToNode(*target);
}

std::optional<QString> BookReader::openSection() const {
  const std::optional<BookPages>& published = pages();
  // The section turned to is preferred while its heading is visible. If A starts on leaf 3 and B
  // on leaf 4, both are at position 2 of a spread and `placeAt()` would name A, though the reader
  // went to B.
  if (_placeId && published) {
    if (const std::optional<std::size_t> leaf = published->leafOf(*_placeId); leaf && positionOfLeaf(*leaf, spread()) == _position) {
      return _placeId;
    }
  }
  return placeAt(_position);
}

void BookReader::edit(const std::optional<QString>& nodeId) {
  if (!_options.actions.edit) return;
  _options.actions.edit(nodeId ? nodeId : openSection());
}

void BookReader::key(TurnKey turn) {
  switch (turn) {
    case TurnKey::next:
      step(+1);
      break;
    case TurnKey::back:
      step(-1);
      break;
    case TurnKey::first:
      turnTo(0);
      break;
    case TurnKey::last:
      // While the layout still grows the last page is not known, so the key does nothing.
      if (pages() && pages()->complete()) turnTo(positionCount() - 1);
      break;
  }
}

void BookReader::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (_options.actions.close) _options.actions.close();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_E && (event->modifiers() & Qt::ControlModifier)) {
    edit();
    event->accept();
    return;
  }
  if (const std::optional<TurnKey> turn = turnKeyOf(*event, false)) {
    key(*turn);
    event->accept();
    return;
  }
  // Keys not used here go to the base class, which ignores them so that a parent widget can handle
  // them.
  QWidget::keyPressEvent(event);
}

// ---- landing ----

void BookReader::movePlaceLater(std::optional<QString> nodeId) {
  QTimer::singleShot(0, this, [this, nodeId] {
    if (_options.place) _options.place->move(nodeId);
  });
}

void BookReader::flowed() {
  // Landing comes first because `rebuildBody()` draws from the `_position` and `_pending` it
  // settles.
  land();
  rebuildBody();
}

// Finds the remembered section in the newly published pages, whose count and numbering may differ
// from the last. Falls back from a deleted section to its chapter, and from there to the contents.
void BookReader::land() {
  const std::optional<BookPages>& published = pages();
  if (!published) return;
  // The layout's own book is preferred, since the published pages were made from it and the
  // provider may already hold a newer one.
  const Book* current = _layout->book() ? &*_layout->book() : book();
  std::optional<QString> target = _placeId;
  if (_placeId && current && !current->node(*_placeId)) {
    target = _chapterId && current->node(*_chapterId) ? _chapterId : std::nullopt;
    _placeId = target;
    movePlaceLater(target);
    if (!target) {
      _position = std::min(1, positionCount() - 1);
      // Nothing is left to wait for: the contents are the place now.
      _pending.reset();
      return;
    }
  }
  if (target && current && current->node(*target)) {
    // Looked up again for each publication, as the section may have been moved to another chapter.
    const std::optional<BookNode> chapter = current->chapterOf(current->node(*target));
    _chapterId = chapter ? std::optional<QString>(chapter->id()) : std::nullopt;
  }
  const int count = positionCount();
  if (!target) {
    _position = std::min(_position, count - 1);
  } else if (const std::optional<std::size_t> leaf = published->leafOf(*target)) {
    std::size_t chosen = *leaf;
    const std::size_t offset = *leaf + static_cast<std::size_t>(_placeOffset);
    // The offset is honoured only while that leaf still belongs to the section. With an offset of
    // 3 and the heading now on leaf 6, leaf 9 is chosen if the section reaches it; otherwise the
    // reader lands on the heading at leaf 6.
    if (offset < published->leaves().size() && published->placeOf(offset) == target) chosen = offset;
    _position = positionOfLeaf(chosen, spread());
  } else if (!published->complete()) {
    // The section is not laid out yet: `_position` stays as it is and the wait goes on to a later
    // publication.
    _pending = -1;
    return;
  }
  const std::optional<int> waited = _pending;
  _pending.reset();
  // A position waited for overrides the landing above. A waiting value of -1 needs nothing more,
  // as the section has just been found.
  if (waited && *waited >= 0 && *waited < count) {
    _position = *waited;
    // A position reached after waiting is remembered as any other turn is, so that the next publication
    // does not land on the place read before it.
    remember();
  }
}

void BookReader::placeMoved() {
  if (!_options.place) return;
  const std::optional<QString> nodeId = _options.place->nodeId();
  // Skips moves the reader made itself and moves to the section already named by the visible
  // pages, so a notice from the place does not cause a needless turn.
  if (nodeId && nodeId != _placeId && nodeId != placeAt(_position)) turnToNode(*nodeId);
}

}  // namespace app
