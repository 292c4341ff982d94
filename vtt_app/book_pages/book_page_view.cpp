#include "vtt_app/book_pages/book_page_view.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <variant>

#include "vtt_app/book_pages/book_cover_views.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QColor pageColour() { return palette::surface; }
QColor insideCoverColour() { return palette::surfaceContainerLowest; }

int whole(double length) { return std::max(0, static_cast<int>(std::floor(length))); }

// A label of one line, cut with an ellipsis at `width`.
QLabel* oneLine(const QString& text, const TextStyle& style, int width, Qt::Alignment alignment, QWidget* parent) {
  const QFontMetricsF metrics(style.font());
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
  column->addStretch(1);
  return page;
}

}  // namespace

std::optional<TurnKey> turnKeyOf(const QEvent& event, bool apple) {
  if (event.type() != QEvent::KeyPress) return std::nullopt;  // presses and their repeats
  const auto& key = static_cast<const QKeyEvent&>(event);
  const Qt::KeyboardModifiers held = key.modifiers();
  const Qt::KeyboardModifier command = apple ? Qt::MetaModifier : Qt::ControlModifier;
  if (held & command) {
    if (key.key() == Qt::Key_BracketRight) return TurnKey::next;
    if (key.key() == Qt::Key_BracketLeft) return TurnKey::back;
    return std::nullopt;
  }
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
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
}

std::vector<double> ContentsLeaders::dotCentres(double width) {
  const double strip = width - 2 * kInset;
  std::vector<double> centres;
  for (double x = strip - 1.5; x > 0; x -= 6) centres.push_back(kInset + x);
  return centres;
}

void ContentsLeaders::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kReaderMutedColor);
  for (double x : dotCentres(width())) painter.drawEllipse(QPointF(x, kHeight - 0.9), 0.9, 0.9);
}

// ---- contents rows ----

ContentsRowView::ContentsRowView(ContentsRow row, const ReaderPageScope& scope, QWidget* parent)
    : BrindlePress(parent), _row(std::move(row)) {
  setObjectName(QStringLiteral("book-reader-contents-") + _row.node.anchor());
  const bool chapter = _row.depth == 0;
  setFixedHeight(chapter ? kChapterHeight : kSectionHeight);
  const std::optional<std::size_t> leaf = scope.pages ? scope.pages->leafOf(_row.node.id()) : std::nullopt;
  _pageLabel = leaf ? QString::number(static_cast<qint64>(*leaf) - 1) : QStringLiteral("\u2026");
  const TextTheme& text = appTheme().text;
  TextStyle headingStyle = chapter ? text.titleMedium : text.bodyMedium;
  if (!chapter && _row.node.title().isEmpty()) headingStyle = headingStyle.withColor(kReaderMutedColor);
  _heading = styledLabel(_row.node.heading(), headingStyle, this);
  _heading->setObjectName(QStringLiteral("book-reader-contents-heading"));
  _heading->setAttribute(Qt::WA_TransparentForMouseEvents);
  _leaders = new ContentsLeaders(this);
  _page = styledLabel(_pageLabel, text.bodyMedium.withColor(kReaderMutedColor), this);
  _page->setObjectName(QStringLiteral("book-reader-contents-page"));
  _page->setAttribute(Qt::WA_TransparentForMouseEvents);
  _page->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setSemantics(BrindleSemantics{.label = _row.node.heading() + QStringLiteral(", page ") + _pageLabel});
  if (scope.turnToNode) {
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

void ContentsRowView::resizeEvent(QResizeEvent*) {
  const int start = indent();
  const int end = width() - kEndInset;
  const QFontMetricsF pageMetrics(_page->font());
  const int pageWidth = static_cast<int>(std::ceil(pageMetrics.horizontalAdvance(_pageLabel))) + 1;
  const int room = std::max(0, end - start);
  const QFontMetricsF headingMetrics(_heading->font());
  const int headingLimit = std::max(0, std::min(static_cast<int>(0.8 * width()), room - pageWidth));
  const QString heading = headingMetrics.elidedText(_row.node.heading(), Qt::ElideRight, headingLimit);
  _heading->setText(heading);
  const int headingWidth = std::min(headingLimit, static_cast<int>(std::ceil(headingMetrics.horizontalAdvance(heading))) + 1);
  _heading->setGeometry(start, 0, headingWidth, height());
  _page->setGeometry(end - pageWidth, 0, pageWidth, height());
  // The dots sit on the text's baseline.
  const int baseline = static_cast<int>(std::round((height() + headingMetrics.ascent() - headingMetrics.descent()) / 2));
  const int leadersLeft = start + headingWidth;
  _leaders->setGeometry(leadersLeft, baseline - ContentsLeaders::kHeight, std::max(0, end - pageWidth - leadersLeft),
                        ContentsLeaders::kHeight);
}

// ---- the page ----

BookPageView::BookPageView(platform::ProviderContainer& container, std::size_t index, PageSide side,
                           ReaderPageScope scope, QWidget* parent)
    : QWidget(parent), _index(index), _side(side), _scope(std::move(scope)) {
  const BookPageMetrics metrics = _scope.pages ? _scope.pages->metrics() : BookPageMetrics(QSizeF(600, 828), false);
  setFixedSize(whole(metrics.page().width()), whole(metrics.page().height()));
  _headTip.setSingleShot(true);
  _headTip.setInterval(kHeadTooltipMs);
  connect(&_headTip, &QTimer::timeout, this, [this] {
    if (_headLabel && _head && _headLabel->underMouse()) QToolTip::showText(QCursor::pos(), *_head, _headLabel);
  });
  if (!_scope.pages || index >= _scope.pages->leaves().size()) {
    _textPage = true;
    return;
  }
  const BookLeaf& leaf = _scope.pages->leaves()[index];
  if (std::holds_alternative<CoverLeaf>(leaf)) {
    auto* cover = new BookCoverBoard(container, _scope.campaignId, _scope.title,
                                     _scope.book.exists() ? std::optional<BookHeader>(_scope.book.header()) : std::nullopt, this);
    cover->setGeometry(rect());
  } else if (std::holds_alternative<InsideCoverLeaf>(leaf)) {
    setObjectName(QStringLiteral("book-reader-inside-cover"));
  } else {
    buildTextPage(container, leaf);
  }
  if (const std::optional<int> n = number()) {
    setObjectName(QStringLiteral("book-reader-page-") + QString::number(*n));
    QString announced = QStringLiteral("Page ") + QString::number(*n);
    if (_scope.pages->complete()) {
      announced += QStringLiteral(" of ") + QString::number(static_cast<qint64>(_scope.pages->leaves().size()) - 2);
    }
    setAccessibleName(announced);
  }
}

std::optional<int> BookPageView::number() const {
  if (_index < 2 || !_scope.pages || _index >= _scope.pages->leaves().size()) return std::nullopt;
  return static_cast<int>(_index) - 1;
}

std::optional<QString> BookPageView::runningHead() const { return _head; }

int BookPageView::textLeft() const {
  return static_cast<int>(_side == PageSide::left ? BookPageMetrics::kOuterMargin : BookPageMetrics::kInnerMargin);
}

void BookPageView::buildTextPage(platform::ProviderContainer& container, const BookLeaf& leaf) {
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
    label->setGeometry(0, height() - kNumberBottom - lineHeight, width(), lineHeight);
  }
}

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
  _headLabel->installEventFilter(this);
}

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
    _placed.push_back(placed);
    _units.push_back(view);
    placeUnit(view, _units.size() - 1);
    view->installEventFilter(this);
  }
}

void BookPageView::placeUnit(QWidget* view, std::size_t at) {
  const PlacedUnit& placed = _placed[at];
  const int width = readerTextWidth(_scope.pages->metrics());
  const int top = static_cast<int>(std::round(placed.top + BookPageMetrics::kTopMargin));
  const int natural = readerPlacedHeight(*view, width);
  if (placed.isSlice) {
    view->parentWidget()->setGeometry(textLeft(), top, width, static_cast<int>(std::ceil(placed.height)));
    view->setGeometry(0, -static_cast<int>(std::round(placed.sliceFrom)), width, natural);
  } else {
    view->setGeometry(textLeft(), top, width, natural);
  }
}

bool BookPageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _headLabel) {
    if (event->type() == QEvent::Enter) _headTip.start();
    if (event->type() == QEvent::Leave) {
      _headTip.stop();
      QToolTip::hideText();
    }
  } else if (event->type() == QEvent::LayoutRequest) {
    // What a view shows changed its height (a row's creature loaded): the page gives it its new height.
    const auto found = std::ranges::find(_units, watched);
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
    if (objectName() == QStringLiteral("book-reader-inside-cover")) painter.fillRect(rect(), insideCoverColour());
    return;
  }
  painter.fillRect(rect(), pageColour());
  // The spine shade: dark at the spine, fading out towards the page.
  const bool spineRight = _side == PageSide::left;
  const QRectF band(spineRight ? width() - kSpineShade : 0, 0, kSpineShade, height());
  QLinearGradient shade(spineRight ? band.topRight() : band.topLeft(), spineRight ? band.topLeft() : band.topRight());
  shade.setColorAt(0, QColor(0, 0, 0, 102));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  painter.fillRect(band, shade);
}

}  // namespace app
