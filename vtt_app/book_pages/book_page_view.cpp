/*
 * Builds one leaf of the book as a fixed-size widget and maps key presses to page turns. The
 * constructor looks at the kind of leaf and adds a cover board, leaves a plain inside cover, or
 * builds a text page from contents rows or placed units, with the mark buttons made last so they
 * lie on top. An event filter on the pieces, mark groups and buttons then drives two ids, the
 * hovered and the focused one, and these decide which groups show. Heights are taken when a unit
 * is built, again when the page is shown, and whenever a unit asks for a new layout. Reveal and
 * online state are read only while building, so a change in either needs a new view.
 */
#include "vtt_app/book_pages/book_page_view.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "platform/state/detached_task.h"
#include "table_state/revealed_book.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/book_pages/book_cover_views.h"
#include "vtt_app/book_pages/book_page_marks.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QColor pageColour() { return palette::surface; }
QColor insideCoverColour() { return palette::surfaceContainerLowest; }

// What the players already see.
constexpr QColor kRevealedBarColor = argb(0xFF8FB3D9);
constexpr int kMarkButton = 28;
constexpr int kMarkIcon = 18;
// Room for two 28-pixel buttons and 8 pixels to spare, so a pin placed at 64 - 56 = 8 ends where
// Edit begins, at 36.
constexpr int kHeadingActionsWidth = 64;

// The block a piece belongs to; none for headings and the chapter's opener.
const BookBlock* blockOfPiece(const FlowUnit& unit) {
  if (const auto* paragraph = unitAs<ParagraphUnit>(unit)) return &paragraph->block();
  if (const auto* box = unitAs<BoxUnit>(unit)) return &box->block();
  if (const auto* image = unitAs<ImageUnit>(unit)) return &image->block();
  if (const auto* row = unitAs<RowUnit>(unit)) return &row->block();
  return nullptr;
}

// Only a block's first piece carries its buttons: later paragraphs and continued slices do not.
bool firstPieceOfBlock(const PlacedUnit& placed) {
  const auto* paragraph = unitAs<ParagraphUnit>(*placed.unit);
  if (!paragraph) return true;
  // A long paragraph can be cut across pages: its slice from 0 still counts as first, while one
  // that starts at 120 does not.
  return paragraph->index() == 0 && !(placed.isSlice && placed.sliceFrom > 0);
}

// Rounds down so a widget never exceeds the measured length: 599.9 gives 599. A negative length
// gives 0.
int whole(double length) { return std::max(0, static_cast<int>(std::floor(length))); }

// A label of one line, cut with an ellipsis at `width`.
QLabel* oneLine(const QString& text, const TextStyle& style, int width, Qt::Alignment alignment, QWidget* parent) {
  const QFontMetricsF metrics(style.font());
  // Only the visible text is shortened; the accessible name below keeps the full text for screen
  // readers.
  QLabel* label = styledLabel(metrics.elidedText(text, Qt::ElideRight, width), style, parent);
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setAccessibleName(text);
  return label;
}

// The contents: the title block on the first page, then one row per line.
QWidget* contentsPage(const ContentsLeaf& leaf, const ReaderPageScope& scope, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (leaf.first) {
    page->setObjectName(QStringLiteral("book-reader-contents"));
    auto* title = new QWidget(page);
    title->setFixedHeight(BookPageView::kContentsTitleHeight);
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    QLabel* name = styledLabel(QStringLiteral("Contents"), AppFonts::title(30, kReaderTitleColor), title);
    name->setObjectName(QStringLiteral("book-reader-contents-title"));
    titleColumn->addWidget(name);
    titleColumn->addSpacing(10);
    titleColumn->addWidget(new BrindleNameRule(title), 0, Qt::AlignLeft);
    titleColumn->addStretch(1);
    column->addWidget(title);
  }
  for (const ContentsRow& row : leaf.rows) column->addWidget(new ContentsRowView(row, scope, page));
  // The stretch takes the height left over, so a page with few rows keeps them at the top.
  column->addStretch(1);
  return page;
}

}  // namespace

std::optional<TurnKey> turnKeyOf(const QEvent& event, bool apple) {
  if (event.type() != QEvent::KeyPress) return std::nullopt;  // presses and their repeats
  const auto& key = static_cast<const QKeyEvent&>(event);
  const Qt::KeyboardModifiers held = key.modifiers();
  const Qt::KeyboardModifier command = apple ? Qt::MetaModifier : Qt::ControlModifier;
  // With the command modifier held, the brackets are the only keys that turn. The early return
  // keeps combinations such as Control+End from falling through to the plain keys below.
  if (held & command) {
    if (key.key() == Qt::Key_BracketRight) return TurnKey::next;
    if (key.key() == Qt::Key_BracketLeft) return TurnKey::back;
    return std::nullopt;
  }
  // Shift is left out of this test on purpose of the switch below: Shift+Space has to reach it to
  // turn back. Shift with an arrow therefore turns just as the arrow alone does.
  if (held & (Qt::AltModifier | Qt::MetaModifier | Qt::ControlModifier)) return std::nullopt;
  switch (key.key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
      return TurnKey::next;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
      return TurnKey::back;
    case Qt::Key_Space:
      return (held & Qt::ShiftModifier) ? TurnKey::back : TurnKey::next;
    case Qt::Key_Home:
      return TurnKey::first;
    case Qt::Key_End:
      return TurnKey::last;
    default:
      return std::nullopt;
  }
}

// ---- leaders ----

ContentsLeaders::ContentsLeaders(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("book-reader-contents-leaders"));
  // The row underneath handles the pointer, so a press on the dots must pass through to it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
}

// Counts from the right end so that the dots of rows with the same right edge line up, whatever
// their headings' lengths. A width of 40 gives a strip of 24 and offsets 22.5, 16.5, 10.5 and 4.5,
// so centres 30.5, 24.5, 18.5 and 12.5. A strip of 1.5 or less gives no dots.
std::vector<double> ContentsLeaders::dotCentres(double width) {
  const double strip = width - 2 * kInset;
  std::vector<double> centres;
  for (double x = strip - 1.5; x > 0; x -= 6) centres.push_back(kInset + x);
  return centres;
}

namespace {

void paintLeaderDot(QPainter& painter, double x) {
  // The centre lies one radius above the bottom edge, at 3.1 of 4, so the dot touches the bottom
  // without being cut.
  painter.drawEllipse(QPointF(x, ContentsLeaders::kHeight - 0.9), 0.9, 0.9);
}

// One dot drawn as the painter draws it at a centre half a pixel past a whole one (every dot's: the strip
// is a whole number wide), at a whole pixel ratio; a contents page has hundreds, and filling each ellipse
// costs far more than copying it.
const QImage& leaderDotAt(int ratio) {
  // Keeps one image per pixel ratio for the life of the program. The returned reference points
  // into this vector, and adding another ratio can move its elements, so use it before asking for
  // a different one.
  static std::vector<std::pair<int, QImage>> made;
  for (const auto& [at, dot] : made) {
    if (at == ratio) return dot;
  }
  QImage dot(QSize(6, ContentsLeaders::kHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, the painter below works in logical units, and the same 2.5 centre serves
  // every ratio.
  dot.setDevicePixelRatio(ratio);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kReaderMutedColor);
  paintLeaderDot(painter, 2.5);
  // The painter has to let go of the image before the image is moved into the list.
  painter.end();
  return made.emplace_back(ratio, std::move(dot)).second;
}

}  // namespace

void ContentsLeaders::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, width());
}

void ContentsLeaders::paint(QPainter& painter, int width) {
  const double ratio = painter.device()->devicePixelRatioF();
  // Copies the ready-made dot only at whole ratios from 1 to 4, which also limits the cache to
  // four images. At a ratio such as 1.5 a dot can fall between device pixels, so the ellipses are
  // drawn one by one.
  if (ratio == std::floor(ratio) && ratio >= 1 && ratio <= 4) {
    const QImage& dot = leaderDotAt(static_cast<int>(ratio));
    // Inside the image the dot's centre is at 2.5, so a centre of 30.5 puts the image at 30 - 2 =
    // 28 and the dot lands on 30.5 again.
    for (double x : dotCentres(width)) painter.drawImage(QPointF(std::floor(x) - 2, 0), dot);
    return;
  }
  // The painter may belong to a caller who goes on drawing, so its pen, brush and hints are put
  // back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kReaderMutedColor);
  for (double x : dotCentres(width)) paintLeaderDot(painter, x);
  painter.restore();
}

// ---- contents rows ----

ContentsRowView::ContentsRowView(ContentsRow row, const ReaderPageScope& scope, QWidget* parent)
    : BrindlePress(parent), _row(std::move(row)) {
  setObjectName(QStringLiteral("book-reader-contents-") + _row.node.anchor());
  const bool chapter = _row.depth == 0;
  setFixedHeight(chapter ? kChapterHeight : kSectionHeight);
  const std::optional<std::size_t> leaf = scope.pages ? scope.pages->leafOf(_row.node.id()) : std::nullopt;
  // The cover and its inside come before page 1, so leaf 5 prints as page 4. A node without a
  // leaf, or a scope without pages, shows an ellipsis instead.
  _pageLabel = leaf ? QString::number(static_cast<qint64>(*leaf) - 1) : QStringLiteral("\u2026");
  const TextTheme& text = appTheme().text;
  TextStyle headingStyle = chapter ? text.titleMedium : text.bodyMedium;
  // A section without a title of its own still gets a heading from its node, set in the muted
  // colour to tell it apart.
  if (!chapter && _row.node.title().isEmpty()) headingStyle = headingStyle.withColor(kReaderMutedColor);
  _heading = styledLabel(_row.node.heading(), headingStyle, this);
  _heading->setObjectName(QStringLiteral("book-reader-contents-heading"));
  // Without this the label would take the pointer, and pressing the heading's text would not reach
  // the row.
  _heading->setAttribute(Qt::WA_TransparentForMouseEvents);
  _leaders = new ContentsLeaders(this);
  _page = styledLabel(_pageLabel, text.bodyMedium.withColor(kReaderMutedColor), this);
  _page->setObjectName(QStringLiteral("book-reader-contents-page"));
  _page->setAttribute(Qt::WA_TransparentForMouseEvents);
  _page->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setSemantics(BrindleSemantics{.label = _row.node.heading() + QStringLiteral(", page ") + _pageLabel});
  if (scope.turnToNode) {
    // The callback and the id are captured by copy because the scope is only a reference here and
    // may be gone by the time of the press.
    setOnTap([turn = scope.turnToNode, id = _row.node.id()] { turn(id); });
  }
  setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    const QColor wash = state.wash();
    if (wash.alpha() == 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 6, 6);
  });
}

QSize ContentsRowView::sizeHint() const { return {240, height()}; }
QSize ContentsRowView::minimumSizeHint() const { return {0, height()}; }

// Shares out the row's width: the page number takes what it needs, the heading at most 80% of the
// row, and the dots the rest. At width 400 and depth 1 the row runs from 20 to 396; with a page
// label 15 wide the heading may take min(320, 361) = 320. A heading 101 wide leaves the dots from
// 121 to 381.
void ContentsRowView::resizeEvent(QResizeEvent*) {
  const int start = indent();
  const int end = width() - kEndInset;
  const QFontMetricsF pageMetrics(_page->font());
  // Rounding up and adding one pixel keeps the last digit from being clipped by a fractional text
  // width.
  const int pageWidth = static_cast<int>(std::ceil(pageMetrics.horizontalAdvance(_pageLabel))) + 1;
  const int room = std::max(0, end - start);
  const QFontMetricsF headingMetrics(_heading->font());
  const int headingLimit = std::max(0, std::min(static_cast<int>(0.8 * width()), room - pageWidth));
  // Shortens the node's full heading each time, not the label's current text, so a row that grows
  // wider gets its words back.
  const QString heading = headingMetrics.elidedText(_row.node.heading(), Qt::ElideRight, headingLimit);
  _heading->setText(heading);
  const int headingWidth = std::min(headingLimit, static_cast<int>(std::ceil(headingMetrics.horizontalAdvance(heading))) + 1);
  _heading->setGeometry(start, 0, headingWidth, height());
  _page->setGeometry(end - pageWidth, 0, pageWidth, height());
  // The dots sit on the text's baseline.
  const int baseline = static_cast<int>(std::round((height() + headingMetrics.ascent() - headingMetrics.descent()) / 2));
  const int leadersLeft = start + headingWidth;
  // For a row 28 high with ascent 14 and descent 4 the baseline is (28 + 14 - 4) / 2 = 19, so the
  // strip starts at 15 and its dots end on the baseline. A heading that fills the room leaves a
  // width of 0.
  _leaders->setGeometry(leadersLeft, baseline - ContentsLeaders::kHeight, std::max(0, end - pageWidth - leadersLeft),
                        ContentsLeaders::kHeight);
}

// ---- the page ----

BookPageView::BookPageView(platform::ProviderContainer& container, std::size_t index, PageSide side,
                           ReaderPageScope scope, QWidget* parent)
    : QWidget(parent), _index(index), _side(side), _scope(std::move(scope)) {
  // With no published pages there are no metrics to take a size from, so the page falls back to
  // 600 by 828.
  const BookPageMetrics metrics = _scope.pages ? _scope.pages->metrics() : BookPageMetrics(QSizeF(600, 828), false);
  setFixedSize(whole(metrics.page().width()), whole(metrics.page().height()));
  _headTip.setSingleShot(true);
  _headTip.setInterval(kHeadTooltipMs);
  connect(&_headTip, &QTimer::timeout, this, [this] {
    // The pointer may have moved on by the time the timer fires, so this checks again that it is
    // still over the label.
    if (_headLabel && _head && _headLabel->underMouse()) QToolTip::showText(QCursor::pos(), *_head, _headLabel);
  });
  // This has to come before the leaf is read. Such a page is still marked as a text page, so it
  // paints its background and spine shade but holds no content and no number.
  if (!_scope.pages || index >= _scope.pages->leaves().size()) {
    _textPage = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
    return;
  }
  const BookLeaf& leaf = _scope.pages->leaves()[index];
  if (std::holds_alternative<CoverLeaf>(leaf)) {
    // The book's header is read only when the book exists; otherwise the board gets none and works
    // from the campaign id and title.
    auto* cover = new BookCoverBoard(container, _scope.campaignId, _scope.title,
                                     _scope.book.exists() ? std::optional<BookHeader>(_scope.book.header()) : std::nullopt, this);
    cover->setGeometry(rect());
  } else if (std::holds_alternative<InsideCoverLeaf>(leaf)) {
    setObjectName(QStringLiteral("book-reader-inside-cover"));
  } else {
    buildTextPage(container, leaf);
  }
  // Text pages and the inside of the cover fill every pixel with an opaque colour: what lies under them (the
  // book's frame, the backdrop) is never drawn where they stand, and their pictures in a turn have no alpha.
  if (_textPage || std::holds_alternative<InsideCoverLeaf>(leaf)) setAttribute(Qt::WA_OpaquePaintEvent);
  if (const std::optional<int> n = number()) {
    setObjectName(QStringLiteral("book-reader-page-") + QString::number(*n));
    QString announced = QStringLiteral("Page ") + QString::number(*n);
    // The total is announced only once the layout is complete, as it would still change before
    // then. With 30 leaves, leaf 5 reads "Page 4 of 28".
    if (_scope.pages->complete()) {
      announced += QStringLiteral(" of ") + QString::number(static_cast<qint64>(_scope.pages->leaves().size()) - 2);
    }
    setAccessibleName(announced);
  }
}

std::optional<int> BookPageView::number() const {
  // Leaves 0 and 1 are the cover and its inside, so leaf 2 is page 1. An index past the end has no
  // number either.
  if (_index < 2 || !_scope.pages || _index >= _scope.pages->leaves().size()) return std::nullopt;
  return static_cast<int>(_index) - 1;
}

std::optional<QString> BookPageView::runningHead() const { return _head; }

int BookPageView::textLeft() const {
  return static_cast<int>(_side == PageSide::left ? BookPageMetrics::kOuterMargin : BookPageMetrics::kInnerMargin);
}

void BookPageView::buildTextPage(platform::ProviderContainer& container, const BookLeaf& leaf) {
  // Tells paintEvent to draw the paper and the spine shade.
  _textPage = true;
  const BookPageMetrics& metrics = _scope.pages->metrics();
  const int top = static_cast<int>(BookPageMetrics::kTopMargin);
  if (const auto* contents = std::get_if<ContentsLeaf>(&leaf)) {
    QWidget* rows = contentsPage(*contents, _scope, this);
    rows->setGeometry(textLeft(), top, readerTextWidth(metrics), whole(metrics.textHeight()));
  } else if (const auto* chapter = std::get_if<ChapterLeaf>(&leaf)) {
    buildRunningHead(chapter->page);
    buildUnits(container, chapter->page);
  }
  if (const std::optional<int> n = number()) {
    const TextStyle style = appTheme().text.bodySmall.withColor(kReaderMutedColor);
    QLabel* label = styledLabel(QString::number(*n), style, this);
    label->setObjectName(QStringLiteral("book-reader-page-number"));
    label->setAlignment(Qt::AlignCenter);
    const int lineHeight = static_cast<int>(std::ceil(style.lineHeight()));
    // The label spans the whole page, so the number is centred on the paper and not on the text
    // area, whose two margins differ.
    label->setGeometry(0, height() - kNumberBottom - lineHeight, width(), lineHeight);
  }
}

// A left page names the chapter. A right or single page names its section, or the chapter when it
// has none. A chapter's opening page gets no head, and neither does a page whose section id is not
// found in the book.
void BookPageView::buildRunningHead(const ChapterPage& page) {
  if (page.opener()) return;
  const BookNode& chapter = page.chapter();
  if (_side == PageSide::left || !page.sectionId()) {
    _head = chapter.heading();
  } else if (const std::optional<BookNode> section = _scope.book.node(*page.sectionId())) {
    _head = section->heading();
  } else {
    return;
  }
  const TextStyle style = appTheme().text.labelSmall.withColor(kReaderMutedColor);
  const int width = readerTextWidth(_scope.pages->metrics());
  _headLabel = oneLine(*_head, style, width, _side == PageSide::left ? Qt::AlignLeft : Qt::AlignRight, this);
  _headLabel->setObjectName(QStringLiteral("book-reader-head-") + QString::number(number().value_or(0)));
  _headLabel->setGeometry(textLeft(), kHeadTop, width, static_cast<int>(std::ceil(style.lineHeight())));
  // The filter starts and stops the tooltip timer; the tooltip gives the full heading, which the
  // label may show shortened.
  _headLabel->installEventFilter(this);
}

// Makes a view for each placed unit in page order. A slice's view sits inside a clip widget, and
// the clip, not the view, is then the piece's region on the page.
void BookPageView::buildUnits(platform::ProviderContainer& container, const ChapterPage& page) {
  const BookPageMetrics& metrics = _scope.pages->metrics();
  for (const PlacedUnit& placed : page.units()) {
    auto* view = new ReaderUnitView(container,
                                    {.unit = placed.unit,
                                     .metrics = metrics,
                                     .campaignId = _scope.campaignId,
                                     .layout = _scope.layout,
                                     .actions = _scope.blockActions,
                                     .follow = _scope.follow},
                                    nullptr);
    if (placed.isSlice) {
      // The same drawing at its whole height, moved up to the slice's start and cut to its height.
      auto* clip = new QWidget(this);
      clip->setObjectName(QStringLiteral("book-reader-slice-") + placed.unit->id());
      view->setParent(clip);
    } else {
      view->setParent(this);
    }
    // _placed and _units run in parallel, index for index. Both entries must exist before
    // placeUnit, which looks the placement up by index.
    _placed.push_back(placed);
    _units.push_back(view);
    placeUnit(view, _units.size() - 1);
    // Lets eventFilter see the view's layout requests and place it again when its height changes.
    view->installEventFilter(this);
  }
  // The marks go over the pieces, so they are made once every piece stands.
  for (std::size_t i = 0; i < _units.size(); ++i) {
    // The region has to be a direct child of the page: revealedBars reads its position as page
    // coordinates, and a sliced view's own y would be an offset within its clip.
    QWidget* region = _placed[i].isSlice ? _units[i]->parentWidget() : _units[i];
    buildMarks(container, _placed[i], region);
  }
}

// Registers the piece for hovering, then adds its buttons. A heading gets its action row with or
// without a table, while a block gets reveal buttons and bars only when the scope has a tab.
void BookPageView::buildMarks(platform::ProviderContainer& container, const PlacedUnit& placed, QWidget* region) {
  const int x = textLeft();
  // Rounded exactly as placeUnit rounds it, so the buttons line up with the top of their piece.
  const int y = static_cast<int>(std::round(placed.top + BookPageMetrics::kTopMargin));
  if (const auto* heading = unitAs<HeadingUnit>(*placed.unit)) {
    _hoverIds.insert(region, heading->node().id());
    region->installEventFilter(this);
    headingActions(container, heading->node(), heading->sceneName(), x, y);
    return;
  }
  const BookBlock* block = blockOfPiece(*placed.unit);
  if (!block) return;
  _hoverIds.insert(region, block->id());
  region->installEventFilter(this);
  if (!_scope.tab) return;
  // Each piece of a revealed block gets a bar, even where a later paragraph has no buttons of its
  // own.
  if (_scope.revealed && _scope.revealed->isRevealed(block->id().toStdString())) _revealedPieces.push_back(region);
  if (firstPieceOfBlock(placed)) blockMarks(placed, *block, x, y);
}

void BookPageView::blockMarks(const PlacedUnit&, const BookBlock& block, int x, int y) {
  const bool revealed = _scope.revealed && _scope.revealed->isRevealed(block.id().toStdString());
  const bool image = block.type() == BlockType::image;
  auto* marks = new PageMarksFade(block.id(), this);
  marks->setObjectName(QStringLiteral("book-reader-marks-") + block.id());
  // The group stands 2 pixels right of the text. A picture's group is 58 high, for the eye at 0
  // and a second button at 30; other blocks need only 28.
  marks->setGeometry(x + readerTextWidth(_scope.pages->metrics()) + 2, y, kMarkButton, image ? 30 + kMarkButton : kMarkButton);

  auto* eye = new BrindleIconButton(revealed ? icons::eye : icons::eyeOff, marks);
  eye->setObjectName(QStringLiteral("book-reader-reveal-") + block.id());
  eye->setIconSize(kMarkIcon);
  eye->setBoxSize(kMarkButton);
  eye->setGeometry(0, 0, kMarkButton, kMarkButton);
  eye->setColor(revealed ? kReaderTitleColor : kReaderMutedColor);
  const std::optional<QString> why = whyNotRevealable(block);
  // When the block can't be revealed, the tooltip gives the reason in place of what the eye would
  // do.
  const QString tooltip = why ? *why : RevealableBlock::eyeTooltip(revealed);
  eye->setTooltip(tooltip);
  // Offline, or for a block that can't be revealed, the eye gets no handler but keeps its icon and
  // tooltip.
  if (!why && _scope.online) {
    const BookTabActions* tab = _scope.tab;
    // The tab is held as a plain pointer, so it has to outlive the page. The revealed state is the
    // one at build time, and a press asks for its opposite.
    eye->setOnPressed([tab, book = _scope.book, block, revealed] {
      // A copy: revealing rebuilds the pages, this button with them.
      if (const auto reveal = tab->reveal) reveal(book, block, !revealed);
    });
  }
  const std::optional<BookNode> section = _scope.book.node(block.nodeId());
  eye->setSemantics(BrindleSemantics{
      .label = (revealed ? QStringLiteral("Hide from") : QStringLiteral("Reveal to")) + QStringLiteral(" players: ") +
               (section ? section->heading() : QString()),
      .tooltip = tooltip});
  reportsFocus(eye, block.id());

  if (image) {
    const QString title = tableTitleOf(_scope.book, block);
    std::function<void()> show;
    if (block.assetId()) {
      // The page is held through a QPointer, which turns null if the page is deleted, so the
      // handler never passes on a dangling pointer.
      show = [shower = _scope.tab->tableShower, id = block.id(), title, self = QPointer<BookPageView>(this)] {
        if (!shower) return;
        protocol::TableSourceDto source(protocol::TableSourceKind::block, id.toStdString());
        platform::detach(shower->show(self, std::move(source), title), "Showing a picture", {});
      };
    }
    auto* onTable = new ShowOnTableButton(title, show, marks);
    onTable->setObjectName(QStringLiteral("book-reader-show-on-table-") + block.id());
    onTable->setGeometry(0, 30, kMarkButton, kMarkButton);
    // Offline it keeps saying what it does, but it can't be pressed.
    if (!_scope.online) onTable->setOnPressed({});
    reportsFocus(onTable, block.id());
  }
  // The buttons lie outside the block's own area. Listing the group under the same id keeps them
  // shown when the pointer moves from the block onto them.
  _hoverIds.insert(marks, block.id());
  marks->installEventFilter(this);
  _marks.push_back(marks);
}

// Builds the buttons at the right end of a heading's line, inside the text width. Edit is always
// made; the pin only for sections of the area kind.
void BookPageView::headingActions(platform::ProviderContainer& container, const BookNode& section,
                                  const std::optional<QString>& sceneName, int x, int y) {
  auto* marks = new PageMarksFade(section.id(), this);
  marks->setObjectName(QStringLiteral("book-reader-heading-actions-") + section.id());
  marks->setGeometry(x + readerTextWidth(_scope.pages->metrics()) - kHeadingActionsWidth, y, kHeadingActionsWidth, kMarkButton);
  // Aligned to the end: Edit last, the pin glyph before it.
  if (section.sectionKind() == SectionKind::area) {
    auto* pin = new PinGlyph(container, section, _scope.book.pinOf(section.id()), sceneName, _scope, marks);
    pin->move(kHeadingActionsWidth - 2 * kMarkButton, 0);
    if (pin->menuButton()) reportsFocus(pin->menuButton(), section.id());
  }
  auto* edit = new BrindleIconButton(icons::draw, marks);
  edit->setObjectName(QStringLiteral("book-reader-edit-section-") + section.id());
  edit->setIconSize(kMarkIcon);
  edit->setBoxSize(kMarkButton);
  edit->setColor(kReaderMutedColor);
  edit->setTooltip(QStringLiteral("Edit this section"));
  // Without an edit callback the button is still shown, but no handler is set on it.
  if (_scope.edit) {
    edit->setOnPressed([open = _scope.edit, id = section.id()] { open(id); });
  }
  edit->setGeometry(kHeadingActionsWidth - kMarkButton, 0, kMarkButton, kMarkButton);
  reportsFocus(edit, section.id());
  _hoverIds.insert(marks, section.id());
  marks->installEventFilter(this);
  _marks.push_back(marks);
}

void BookPageView::reportsFocus(QWidget* button, const QString& id) {
  _focusIds.insert(button, id);
  button->installEventFilter(this);
}

void BookPageView::hover(const std::optional<QString>& id) {
  if (id == _hovered) return;
  const std::optional<QString> before = _hovered;
  // The new id is stored before either group is updated, because showMarksOf asks shows(), which
  // reads it. Moving from one block to another hides the first group and shows the second.
  _hovered = id;
  showMarksOf(before);
  showMarksOf(id);
}

void BookPageView::focus(const QString& id, bool focused) {
  if (focused) {
    if (_focused == id) return;
    const std::optional<QString> before = _focused;
    _focused = id;
    showMarksOf(before);
    showMarksOf(id);
  } else if (_focused == id) {
    _focused.reset();
    showMarksOf(id);
  }
}

void BookPageView::showMarksOf(const std::optional<QString>& id) {
  if (!id) return;
  for (PageMarksFade* marks : _marks) {
    // Visibility is worked out from both ids, so a group whose button has the focus stays shown
    // after the pointer leaves.
    if (marks->markedId() == *id) marks->setShown(shows(*id));
  }
}

std::vector<QRect> BookPageView::revealedBars() const {
  std::vector<QRect> bars;
  bars.reserve(_revealedPieces.size());
  // Each bar is 1 pixel wide and stands 8 left of the text, at x 32 on a left page. Positions are
  // read from the pieces at each call, so bars follow a piece that was given a new height.
  for (const QWidget* piece : _revealedPieces) bars.emplace_back(textLeft() - 8, piece->y(), 1, piece->height());
  return bars;
}

// Sets a piece's position and height from its stored placement, and can be called again at any
// time. A slice from 120 that is 200 high gets a clip 200 high, with the full view moved to -120
// inside it.
void BookPageView::placeUnit(QWidget* view, std::size_t at) {
  const PlacedUnit& placed = _placed[at];
  const int width = readerTextWidth(_scope.pages->metrics());
  const int top = static_cast<int>(std::round(placed.top + BookPageMetrics::kTopMargin));
  const int natural = readerPlacedHeight(*view, width);
  if (placed.isSlice) {
    // Rounded up so that a fractional height doesn't cut the slice's last row of pixels.
    view->parentWidget()->setGeometry(textLeft(), top, width, static_cast<int>(std::ceil(placed.height)));
    view->setGeometry(0, -static_cast<int>(std::round(placed.sliceFrom)), width, natural);
  } else {
    view->setGeometry(textLeft(), top, width, natural);
  }
}

// Watches the page's children without consuming anything: each event goes on to its widget. Enter
// and Leave set the hovered id, focus events the focused one, and a layout request places a unit
// again.
bool BookPageView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (const auto found = _hoverIds.constFind(watched); found != _hoverIds.constEnd()) hover(*found);
      break;
    case QEvent::Leave:
      // Leaving clears the hover only if it still names this widget's id, so a block entered in
      // the meantime keeps its marks.
      if (const auto found = _hoverIds.constFind(watched); found != _hoverIds.constEnd() && _hovered == *found) {
        hover(std::nullopt);
      }
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (const auto found = _focusIds.constFind(watched); found != _focusIds.constEnd()) {
        focus(*found, event->type() == QEvent::FocusIn);
      }
      break;
    default:
      break;
  }
  if (watched == _headLabel) {
    if (event->type() == QEvent::Enter) _headTip.start();
    if (event->type() == QEvent::Leave) {
      // Stops a tooltip that is still waiting, and the next line hides one already on screen.
      _headTip.stop();
      QToolTip::hideText();
    }
  } else if (event->type() == QEvent::LayoutRequest) {
    // What a view shows changed its height (a row's creature loaded): the page gives it its new height.
    const auto found = std::ranges::find(_units, watched);
    // Clips and mark groups are filtered too, but they are not in _units, so their layout requests
    // change nothing here.
    if (found != _units.end()) placeUnit(*found, static_cast<std::size_t>(found - _units.begin()));
  }
  return QWidget::eventFilter(watched, event);
}

void BookPageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown, the views are polished as the measurer's were: they take their heights again.
  for (std::size_t i = 0; i < _units.size(); ++i) placeUnit(_units[i], i);
}

void BookPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!_textPage) {
    // The inside cover is recognised by its object name, so giving it another name would leave it
    // unpainted. The cover draws nothing here, as its board fills the page.
    if (objectName() == QStringLiteral("book-reader-inside-cover")) painter.fillRect(rect(), insideCoverColour());
    return;
  }
  painter.fillRect(rect(), pageColour());
  // The spine shade: dark at the spine, fading out towards the page.
  const bool spineRight = _side == PageSide::left;
  // The spine is at the right edge of a left page and at the left edge of a right or single one.
  // On a left page 600 wide the band runs from 576 to 600.
  const QRectF band(spineRight ? width() - kSpineShade : 0, 0, kSpineShade, height());
  QLinearGradient shade(spineRight ? band.topRight() : band.topLeft(), spineRight ? band.topLeft() : band.topRight());
  // An alpha of 102 out of 255 is 40% black at the spine, fading to nothing at the band's inner
  // edge.
  shade.setColorAt(0, QColor(0, 0, 0, 102));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  painter.fillRect(band, shade);
  for (const QRect& bar : revealedBars()) painter.fillRect(bar, kRevealedBarColor);
}

}  // namespace app
