/*
 * Builds the Journal's widgets and keeps them in step with what has been revealed. A `JournalTab`
 * listens to its sources, and on a change `refresh` gathers entries and handouts and hands both to
 * `JournalList::setInputs`. The list's `rebuild` then names its rows in order to a
 * `JournalColumn`, giving each a key, a value to compare and a function that makes the widget, so
 * rows with equal values keep their widgets. If the controller holds a focus id, a queued step
 * scrolls to that entry after the rebuild.
 */
#include "vtt_app/book_pages/journal_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/handout_thumb.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/book_pages/journal_column.h"
#include "vtt_app/book_pages/one_line_label.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int journalSide = 16;
constexpr int journalThumb = 40;

QLabel* journalText(const QString& text, const TextStyle& style, QWidget* parent, const QString& key = {}) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  // Without this, a label guesses the format, and text that looks like markup would be rendered
  // instead of shown as written.
  label->setTextFormat(Qt::PlainText);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

// An empty title drops out along with its separator: chapter "One" and section "Cellar" give "One
// · Cellar", an empty section gives "One", and two empty titles give an empty string.
QString journalHeadingOf(const JournalEntry& entry) {
  QStringList parts;
  if (!entry.chapterTitle().isEmpty()) parts << entry.chapterTitle();
  if (!entry.sectionTitle().isEmpty()) parts << entry.sectionTitle();
  return parts.join(QStringLiteral(" · "));
}

// The values a heading row is built from. Whatever the making function in `rebuild` reads and can
// change belongs in these structs, or an outdated row would compare equal and be kept.
struct JournalHeadingShows {
  QString text;
  bool first = false;
  friend bool operator==(const JournalHeadingShows&, const JournalHeadingShows&) = default;
};

struct JournalBlockShows {
  JournalEntry entry;
  bool isNew = false;
  // Part of the value because it decides the gap above the block: a block that loses first place
  // in its run is made again with the gap.
  bool firstInRun = false;
  friend bool operator==(const JournalBlockShows&, const JournalBlockShows&) = default;
};

struct JournalHandoutShows {
  protocol::ShownHandoutDto handout;
  bool isNew = false;
  // The same for the whole list, so the first handout with a picture changes the value of the
  // other handout rows too and they are made again with a thumbnail.
  bool thumbnails = false;
  friend bool operator==(const JournalHandoutShows&, const JournalHandoutShows&) = default;
};

// A block's row: the gap above it within its run, then the block.
QWidget* journalBlockRow(QWidget* block, int gap) {
  auto* row = new QWidget;
  auto* column = new QVBoxLayout(row);
  // The column stacks rows without spacing of its own, so the gap has to be part of the row's
  // measured height.
  column->setContentsMargins(journalSide, gap, journalSide, 0);
  column->addWidget(block);
  return row;
}

}  // namespace

// The diamond.

NewDiamond::NewDiamond(QWidget* parent) : QWidget(parent) {
  setFixedSize(9, 9);
  // The diamond lies on top of other widgets, and clicks on it have to reach the one below, such
  // as the pressable handout row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("New"));
}

void NewDiamond::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre first, so the square turns about its own middle. Turned, its 5
  // px side spans about 7.1 px, which fits the 9 px widget.
  painter.translate(QRectF(rect()).center());
  painter.rotate(45);
  painter.fillRect(QRectF(-2.5, -2.5, 5, 5), palette::primary);
}

// A block.

JournalBlock::JournalBlock(platform::ProviderContainer& container, QString campaignId, JournalEntry entry, bool isNew,
                           JournalPictureOpener openPicture, QWidget* parent)
    : QWidget(parent), _entry(std::move(entry)) {
  // Read from `_entry`, as the parameter `entry` has already been moved from.
  const BookBlock& block = _entry.block();
  setObjectName(QStringLiteral("journal-revealed-") + block.id());
  auto* column = new QVBoxLayout(this);
  // While new, 14 px stay free at the right: 9 for the diamond and 5 between it and the block.
  column->setContentsMargins(0, 0, isNew ? 14 : 0, 0);
  BookBlockViewOptions view{.block = block,
                            .campaignId = campaignId,
                            .size = BrindleRichSize::medium,
                            .surface = BookSurface::panel,
                            .actions = {.source = QStringLiteral("book")}};
  // The view gets an opener only for an image block that has an asset, and only if the caller
  // supplied one. The section title is copied into the function, so it does not depend on this
  // widget later.
  if (openPicture && block.type() == BlockType::image && block.assetId()) {
    view.openPicture = [openPicture, title = _entry.sectionTitle()](const BookBlock& shown) { return openPicture(shown, title); };
  }
  column->addWidget(new BookBlockView(container, std::move(view), this));
  if (isNew) {
    // Not added to the layout, so that it takes no height from the block; `resizeEvent` places it
    // instead.
    _diamond = new NewDiamond(this);
    _diamond->setObjectName(QStringLiteral("journal-new-") + block.id());
  }
}

void JournalBlock::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At a width of 300 the diamond stands at x = 291, inside the margin the constructor left free.
  if (_diamond) _diamond->move(width() - _diamond->width(), 2);
}

// A handout.

JournalHandout::JournalHandout(platform::ProviderContainer& container, QString campaignId,
                               protocol::ShownHandoutDto handout, bool isNew, bool thumbnails,
                               JournalHandoutOpener open, QWidget* parent)
    : BrindlePress(parent) {
  const QString id = QString::fromStdString(handout.id());
  setObjectName(QStringLiteral("journal-handout-") + id);
  setFocusPolicy(Qt::NoFocus);
  const QString title = handoutTitleOr(handout.title());
  setSemantics(BrindleSemantics{.label = title});
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(journalSide, 6, journalSide, 6);
  row->setSpacing(12);
  if (thumbnails) {
    // Once rows show thumbnails, a handout without a picture gets one too, with no asset, so the
    // titles stay in line.
    const std::optional<QString> asset =
        handout.imageAssetId() ? std::optional<QString>(QString::fromStdString(*handout.imageAssetId())) : std::nullopt;
    _thumb = new HandoutThumb(&container, campaignId, asset, journalThumb, this);
    // Lets a press on the picture land on the row.
    _thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_thumb, 0, Qt::AlignVCenter);
  }
  // A handout with an empty title is set in the secondary colour, which sets the text shown in its
  // place apart from real titles.
  auto* label = new OneLineLabel(title, appTheme().text.bodyMedium.withColor(handout.title().empty() ? palette::secondary
                                                                                                     : palette::onSurface),
                                 this);
  row->addWidget(label, 1, Qt::AlignVCenter);
  if (isNew) {
    _diamond = new NewDiamond(this);
    _diamond->setObjectName(QStringLiteral("journal-new-") + id);
    row->addWidget(_diamond, 0, Qt::AlignVCenter);
  }
  // With thumbnails this is 40 + 12 = 52, the picture plus the row's 6 px margins above and below.
  setMinimumHeight(thumbnails ? journalThumb + 12 : 36);
  // The handout is captured by copy, as the function runs long after the constructor's parameter
  // is gone.
  setOnTap([this, open, handout] {
    if (open) open(this, handout);
  });
}

void JournalHandout::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 6, 6);
}

// The list.

JournalList::JournalList(platform::ProviderContainer& container, JournalListOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)) {
  setObjectName(QStringLiteral("journal-list"));
  const TextTheme& text = appTheme().text;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("journal-tab"));
  makeScrollClear(*_scroll);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 12, 0, 16);
  column->setSpacing(0);
  // Exactly one of `_hint` and `_noteBox` is made and the other stays null, so later code has to
  // check before using either.
  if (_options.gm) {
    _hint = journalText(QStringLiteral("What your players have been shown, as they see it."),
                        text.bodySmall.withColor(palette::secondary), content, QStringLiteral("journal-hint"));
    _hint->setContentsMargins(journalSide, 0, journalSide, 8);
    column->addWidget(_hint);
  } else {
    // `rebuild` shows and hides this box and not the note inside, so the note's own visibility is
    // left as it is.
    _noteBox = new QWidget(content);
    auto* noteColumn = new QVBoxLayout(_noteBox);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->addWidget(new GuideNote(_container,
                          {.area = QStringLiteral("journal"),
                           .note = QStringLiteral("your-journal"),
                           .title = QStringLiteral("Your Journal"),
                           .body = QStringLiteral("Your GM shows you parts of the adventure here: descriptions, places "
                                                  "on the map and handouts. They also appear in chat when they're shown."),
                           .padding = {journalSide, 0, journalSide, 8}},
                          _noteBox));
    column->addWidget(_noteBox);
  }
  _empty = journalText(_options.gm ? QStringLiteral("Nothing revealed yet. Reveal blocks from the Book tab and show handouts there.")
                                   : QStringLiteral("Nothing yet. When your GM shows you part of the adventure or a handout, "
                                                    "it appears here."),
                       text.bodyMedium.withColor(palette::secondary), content, QStringLiteral("journal-empty"));
  _empty->setContentsMargins(journalSide, 12, journalSide, 0);
  column->addWidget(_empty);
  _rows = new JournalColumn(content);
  column->addWidget(_rows);
  // Takes up spare height, so a short list stays at the top.
  column->addStretch(1);
  setClearScrollWidget(*_scroll, content);
  root->addWidget(_scroll);
  // Runs with both lists still empty, which shows the empty line. It has to come last, as it uses
  // `_empty`, `_noteBox` and `_rows`.
  rebuild();
}

JournalList::~JournalList() = default;

int JournalList::made() const { return _rows->made(); }

// Replaces both lists and rebuilds even if nothing differs; the comparison per row then keeps the
// widgets.
void JournalList::setInputs(std::vector<JournalEntry> entries, std::vector<protocol::ShownHandoutDto> handouts) {
  _entries = std::move(entries);
  _handouts = std::move(handouts);
  rebuild();
}

// A block's view sits inside the row that holds its gap, so it is searched for by object name,
// while a handout's row is itself the view. Blocks are tried first, so a block wins if a handout
// has the same id.
QWidget* JournalList::viewOf(const QString& id) const {
  if (QWidget* row = _rows->row(QStringLiteral("block-") + id)) {
    return row->findChild<QWidget*>(QStringLiteral("journal-revealed-") + id);
  }
  return _rows->row(QStringLiteral("handout-") + id);
}

void JournalList::rebuild() {
  const bool isEmpty = empty();
  _empty->setVisible(isEmpty);
  if (_noteBox) _noteBox->setVisible(!isEmpty);
  // Used when there is no controller: no id is found in it, so no row gets a diamond.
  const JournalController::Ids none;
  const JournalController::Ids& newIds = _options.controller ? _options.controller->newIds() : none;
  const TextTheme& text = appTheme().text;
  _rows->begin();
  if (!_entries.empty()) {
    // The value is a constant because this title looks the same in each rebuild, so its widget is
    // kept as long as there are entries.
    _rows->add(QStringLiteral("revealed-title"), 0, [&text] {
      QLabel* title = journalText(QStringLiteral("Revealed"), text.titleSmall, nullptr, QStringLiteral("journal-revealed"));
      title->setContentsMargins(journalSide, 4, journalSide, 0);
      return static_cast<QWidget*>(title);
    });
  }
  // Empty until the first entry, so that one starts a run even if both its titles are empty.
  std::optional<std::pair<QString, QString>> run;
  bool firstRun = true;
  for (const JournalEntry& entry : _entries) {
    const std::pair<QString, QString> titles{entry.chapterTitle(), entry.sectionTitle()};
    // Only neighbours are compared: entries under A, A, B, A make three runs, the last with a
    // heading of its own.
    const bool starts = !run || *run != titles;
    const QString id = entry.block().id();
    if (starts) {
      run = titles;
      const JournalHeadingShows heading{journalHeadingOf(entry), firstRun};
      firstRun = false;
      // Keyed by the run's first block and not by its titles, as the same titles can head several
      // runs and keys must differ.
      _rows->add(QStringLiteral("run-") + id, heading, [heading, &text] {
        QLabel* line = journalText(heading.text, text.labelLarge.withColor(palette::primary), nullptr);
        line->setObjectName(QStringLiteral("journal-heading"));
        line->setContentsMargins(journalSide, heading.first ? 6 : 20, journalSide, 6);
        return static_cast<QWidget*>(line);
      });
    }
    const JournalBlockShows shows{entry, newIds.contains(id), starts};
    _rows->add(QStringLiteral("block-") + id, shows, [this, shows] {
      auto* block = new JournalBlock(_container, _options.campaignId, shows.entry, shows.isNew, _options.openPicture);
      return journalBlockRow(block, shows.firstInRun ? 0 : 12);
    });
  }
  if (!_handouts.empty()) {
    // Also the row's compared value: when the first entry appears above, the title is made again
    // with 20 px over it instead of 4.
    const bool after = !_entries.empty();
    _rows->add(QStringLiteral("handouts-title"), after, [after, &text] {
      QLabel* title = journalText(QStringLiteral("Handouts"), text.titleSmall, nullptr, QStringLiteral("journal-handouts"));
      title->setContentsMargins(journalSide, after ? 20 : 4, journalSide, 4);
      return static_cast<QWidget*>(title);
    });
    // Worked out over all handouts before the rows are added, as each row needs the answer for the
    // whole list.
    const bool thumbnails = std::any_of(_handouts.begin(), _handouts.end(),
                                        [](const protocol::ShownHandoutDto& h) { return h.imageAssetId().has_value(); });
    for (const protocol::ShownHandoutDto& handout : _handouts) {
      const QString id = QString::fromStdString(handout.id());
      const JournalHandoutShows shows{handout, newIds.contains(id), thumbnails};
      _rows->add(QStringLiteral("handout-") + id, shows, [this, shows] {
        return static_cast<QWidget*>(new JournalHandout(_container, _options.campaignId, shows.handout, shows.isNew,
                                                        shows.thumbnails, _options.openHandout));
      });
    }
  }
  _rows->end();
  _madeInAll += _rows->made();
  // Checked on each rebuild, so a focus request that arrives together with new entries finds their
  // rows already added.
  if (_options.controller && _options.controller->focusId()) focusLater();
}

void JournalList::focusLater() {
  // Several rebuilds before the timer fires share one queued step, which reads the focus id only
  // when it runs.
  if (_focusQueued) return;
  _focusQueued = true;
  // After the frame, when the rows have their places.
  const QPointer<JournalList> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the early returns below; left set, it would block every later request.
    self->_focusQueued = false;
    const std::shared_ptr<JournalController> controller = self->_options.controller;
    if (!controller || !controller->focusId()) return;
    // Copied before `focusDone`, after which the controller need not hold the id any more. An id
    // that is not listed is reported done as well and scrolls nowhere.
    const QString id = *controller->focusId();
    controller->focusDone();
    if (QWidget* view = self->viewOf(id)) self->bringIntoView(*view);
  });
}

void JournalList::bringIntoView(QWidget& view) {
  QWidget* content = _scroll->widget();
  // Applies a pending layout first, so the position read below is the one after the rebuild.
  if (content->layout()) content->layout()->activate();
  QScrollBar& bar = *_scroll->verticalScrollBar();
  const int top = view.mapTo(content, QPoint(0, 0)).y();
  // Leaves a tenth of the viewport above the entry where the range allows. With a 500 px viewport
  // and a range of 0 to 700, a top of 400 gives 350, a top of 900 gives 850 and is held to 700,
  // and a top of 30 gives -20 and is held to 0.
  const int target = std::clamp(top - _scroll->viewport()->height() / 10, bar.minimum(), bar.maximum());
  // A scroll still running would go on setting the bar and undo the new target.
  if (_scrolling) _scrolling->stop();
  if (BrindleMotion::reduced(this) || bar.value() == target) {
    bar.setValue(target);
    return;
  }
  // Made at the first animated scroll and used again after that, so `valueChanged` is connected
  // just once.
  if (!_scrolling) {
    _scrolling = new QVariantAnimation(this);
    _scrolling->setDuration(scrollMs);
    _scrolling->setEasingCurve(curves::easeOutCubicCurve());
    connect(_scrolling, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _scroll->verticalScrollBar()->setValue(value.toInt()); });
  }
  // Starts from where the bar is now, so a scroll that interrupts another goes on without a jump.
  _scrolling->setStartValue(bar.value());
  _scrolling->setEndValue(target);
  _scrolling->start();
}

// The tab.

JournalTab::JournalTab(platform::ProviderContainer& container, JournalTabOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)) {
  setObjectName(QStringLiteral("journal-panel"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // Made before the subscriptions, as their callbacks end in `refresh`, which writes to `_list`.
  _list = new JournalList(_container,
                          {.campaignId = _options.campaignId,
                           .gm = _options.gm,
                           .controller = _options.controller,
                           .openPicture = _options.openPicture,
                           .openHandout = _options.openHandout},
                          this);
  root->addWidget(_list);
  if (_options.revealed) {
    // The value passed in is ignored here and in the listeners below: `refresh` reads all sources
    // again, so one path serves each kind of change.
    _subscriptions.push_back(_options.revealed->listen([this](const table_state::RevealedBook&) { refresh(); }));
  }
  if (_options.shownHandouts) {
    _subscriptions.push_back(_options.shownHandouts->listen([this](const table_state::ShownHandouts&) { refresh(); }));
  }
  if (_options.controller) _subscriptions.push_back(_options.controller->listen([this] { refresh(); }));
  // Only the GM's entries are taken from the book, so a player's tab does not listen to it.
  if (_options.gm) {
    _subscriptions.push_back(
        _container.listen(bookProvider(_options.campaignId), [this](const platform::AsyncValue<Book>&) { refresh(); }));
  }
  refresh();
}

// The callbacks hold `this`, so they are dropped first, while the list and the options they use
// still exist.
JournalTab::~JournalTab() { _subscriptions.clear(); }

// Collects the current state from scratch. A source that was not given counts as empty, so the tab
// also works with only some of them.
void JournalTab::refresh() {
  const table_state::RevealedBook revealed = _options.revealed ? _options.revealed->value() : table_state::RevealedBook();
  std::vector<JournalEntry> entries;
  if (_options.gm) {
    const platform::AsyncValue<Book>& book = _container.read(bookProvider(_options.campaignId));
    // While the book has no value, an empty one takes its place; the book listener calls `refresh`
    // again when that changes.
    entries = JournalEntry::ofGm(book.value() ? *book.value() : Book::empty(), revealed);
  } else {
    entries = JournalEntry::ofPlayer(revealed);
  }
  std::vector<protocol::ShownHandoutDto> handouts;
  if (_options.shownHandouts) handouts = _options.shownHandouts->value().list();
  _list->setInputs(std::move(entries), std::move(handouts));
}

}  // namespace app
