/*
 * Builds the widget for one flow unit of a book page, choosing by the unit's kind between an
 * opener, a heading, a paragraph, a block view and a picture, and stacks it in a column without
 * margins. Texts are given their final width as they are built, so that height questions from the
 * layout are answered at the width the page will use. Paragraphs in a box are wrapped in a piece
 * that paints its share of the box, and pictures reserve their height at once but load their
 * content only when polished or shown on stage.
 */
#include "vtt_app/book_pages/reader_unit_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/book/book_boxes.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_rich_text.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

// Rounds down so that whole-pixel widgets do not stick out of a fractional text width, and stays
// at 1 or more: 412.7 gives 412.
int readerTextWidth(const BookPageMetrics& metrics) {
  return std::max(1, static_cast<int>(std::floor(metrics.textWidth())));
}

// Polishing comes first because a style can change the font and so the hints. The upper bound is
// raised to the minimum height where needed, since std::clamp requires its bounds in order. A view
// of fixed height 40 gives 40 whatever it wants.
int readerPlacedHeight(QWidget& view, int width) {
  view.ensurePolished();
  // What a box layout gives one of its items when the column is exactly as tall as its items want.
  const int wanted = view.hasHeightForWidth() ? view.heightForWidth(width)
                                              : view.sizeHint().expandedTo(view.minimumSizeHint()).height();
  return std::clamp(wanted, view.minimumHeight(), std::max(view.minimumHeight(), view.maximumHeight()));
}

// ---- clamped text ----

ClampedText::ClampedText(QString text, TextStyle style, int maxLines, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)), _maxLines(std::max(1, maxLines)), _alignment(alignment) {
  // The height follows from the width alone, so a column neither stretches nor squeezes the text.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Holds the full text, so what the last line cuts off on screen can still be read out.
  setAccessibleName(_text);
}

// Lays the whole text out at one width and keeps that result for the size hints and for painting.
// The returned reference shows other contents once another width is asked for, so don't hold it
// across such a call.
const ClampedText::Laid& ClampedText::laidAt(int width) const {
  width = std::max(width, 1);
  if (_laid.width == width && _laid.layout) return _laid;
  QString shown = _text;
  // QTextLayout breaks lines at the separator, not at a newline. One character replaces one
  // character, so line offsets found here also fit `_text`, from which paintEvent cuts its
  // strings.
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_shared<QTextLayout>(shown, _style.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  int count = 0;
  layout->beginLayout();
  // Goes on past the line limit, because the full count tells paintEvent whether the last visible
  // line must be elided.
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(width);
    // Spaces lines by the style's line height rather than the font's own, the same measure that
    // heightForWidth multiplies.
    line.setPosition(QPointF(0, count * _style.lineHeight()));
    ++count;
  }
  layout->endLayout();
  _laid = Laid{width, std::move(layout), count};
  return _laid;
}

int ClampedText::linesAt(int width) const { return std::min(laidAt(width).count, _maxLines); }

int ClampedText::heightForWidth(int width) const {
  // Reserves at least one line, and rounds up so the last one is not clipped: 3 lines of 19.5 give
  // 59.
  return static_cast<int>(std::ceil(std::max(1, linesAt(width)) * _style.lineHeight()));
}

QSize ClampedText::sizeHint() const {
  // Before a layout has given it a real width, the hint assumes 320.
  const int width = this->width() > 1 ? this->width() : 320;
  return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }

void ClampedText::paintEvent(QPaintEvent*) {
  const Laid& laid = laidAt(width());
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(_style.font());
  painter.setPen(_style.color);
  const QFontMetricsF metrics(_style.font());
  const double lineHeight = _style.lineHeight();
  // Shares the spare line height equally above and below the glyphs: a 24 px line with a 20 px
  // font starts 2 px down.
  const double pad = (lineHeight - metrics.height()) / 2;
  const int shown = std::min(laid.count, _maxLines);
  for (int i = 0; i < shown; ++i) {
    const QTextLine line = laid.layout->lineAt(i);
    const bool cut = i == shown - 1 && shown < laid.count;
    // The cut line takes all the text that remains, not just its own words, so that eliding can
    // fill the width before the ellipsis.
    QString text = cut ? _text.mid(line.textStart()) : _text.mid(line.textStart(), line.textLength());
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Trimming drops the space left at a wrap, which would otherwise shift centred and
    // right-aligned lines.
    text = cut ? metrics.elidedText(text.simplified(), Qt::ElideRight, width()) : text.trimmed();
    const double advance = metrics.horizontalAdvance(text);
    double x = 0;
    if (_alignment & Qt::AlignHCenter) x = (width() - advance) / 2;
    if (_alignment & Qt::AlignRight) x = width() - advance;
    painter.drawText(QPointF(x, line.y() + pad + metrics.ascent()), text);
  }
}

// ---- box pieces ----

namespace {

// A wrapped label that keeps its height for the width asked last: a layout asks the same width several
// times, and each answer lays the text out again. Its hints are its height at its own width: a label's own
// hints try the text at a few widths (the widest line, the narrowest word), and the reader's columns give
// every unit their whole width whatever it prefers, so nothing reads them but that height.
class WrappedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  int heightForWidth(int width) const override {
    if (width != _width) {
      _height = QLabel::heightForWidth(width);
      _width = width;
    }
    return _height;
  }
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void changeEvent(QEvent* event) override {
    // Forgets the height before the base class handles the event, so a size asked for meanwhile is
    // worked out with the new font. A width of −1 marks the cache as empty.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _width = -1;
    QLabel::changeEvent(event);
  }

 private:
  mutable int _width = -1;
  mutable int _height = 0;
};

// Sized to `width` from the start, the width its column gives it, so its hints are laid out only there.
QLabel* wrappedLabel(const QString& text, const TextStyle& style, int width, QWidget* parent) {
  auto* label = new WrappedLabel(text, parent);
  // Keeps QLabel from reading a title that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  applyTextStyle(*label, style);
  label->setWordWrap(true);
  label->resize(std::max(1, width), label->height());
  return label;
}

// Gives the texts inside a block view the widths its column layouts will give them inside `width`, before
// anything asks their size, so each lays its document out once, at the width it keeps. A layout with more
// beside the text only makes the guess wider, which costs a second layout and nothing else.
void presizeTexts(QWidget* root, int width) {
  for (BookRichText* text : root->findChildren<BookRichText*>()) {
    int inner = width;
    // Takes off the margins of each ancestor up to and including the root. With 300 to start from
    // and one layout margin of 12 on each side, the text gets 276.
    for (QWidget* above = text->parentWidget(); above; above = above->parentWidget()) {
      const QMargins own = above->contentsMargins();
      const QMargins laid = above->layout() ? above->layout()->contentsMargins() : QMargins();
      inner -= own.left() + own.right() + laid.left() + laid.right();
      if (above == root) break;
    }
    text->resize(std::max(1, inner), text->height());
  }
}

QColor readAloudBorder() { return palette::outlineVariant; }

QColor boxFill(bool readAloud) {
  return readAloud ? readAloudFill(BookSurface::page) : BookBoxStyle::standard().sidebarFill;
}

}  // namespace

// Takes over `child` and puts it under the title line, if there is one. From here on `unit` has
// been moved from, so the body reads `_unit` only.
BoxPiece::BoxPiece(std::shared_ptr<const ParagraphUnit> unit, QWidget* child, QWidget* parent)
    : QWidget(parent), _unit(std::move(unit)) {
  setObjectName(QStringLiteral("book-reader-box-piece-") + _unit->id());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(insets());
  column->setSpacing(0);
  if (const QString title = titleLine(); !title.isEmpty()) {
    column->addWidget(sidebarTitleLine(title, this));
    column->addSpacing(kTitleGap);
  }
  child->setParent(this);
  column->addWidget(child);
}

bool BoxPiece::readAloud() const { return _unit->block().type() == BlockType::readAloud; }

// Static, so that paragraph() can work out the text width before the piece exists. Only the first
// piece has a top inset and only the last a bottom one; a box with a single piece has both.
QMargins BoxPiece::insetsOf(const ParagraphUnit& unit) {
  return QMargins(unit.block().type() == BlockType::readAloud ? kReadAloudLeft : kSidebarLeft, unit.first() ? kEndInset : 0,
                  kRight, unit.last() ? kEndInset : 0);
}

QMargins BoxPiece::insets() const { return insetsOf(*_unit); }

// Only the first piece of a sidebar has a title line. It reads "title · variant", or just the
// variant when the title is empty; the empty string elsewhere makes the constructor leave the line
// out.
QString BoxPiece::titleLine() const {
  if (readAloud() || !_unit->first()) return {};
  const QString variant = label(_unit->block().variant());
  const QString title = _unit->block().sidebarTitle();
  return title.isEmpty() ? variant : title + QStringLiteral(" \u00B7 ") + variant;
}

// Paints from back to front: the fill, then for a read-aloud box the bar at its left and the frame
// on top.
void BoxPiece::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  const double top = roundTop() ? kRadius : 0;
  const double bottom = roundBottom() ? kRadius : 0;
  // The outline of the piece: rounded only at the ends of the whole box.
  QPainterPath shape;
  shape.moveTo(box.left(), box.top() + top);
  // Qt measures arc angles counter-clockwise from three o'clock, so 180 with a sweep of −90 runs
  // from the left side up to the top. With a radius of 0 the arcs are skipped and the lines meet
  // in a square corner.
  if (top > 0) shape.arcTo(QRectF(box.left(), box.top(), 2 * top, 2 * top), 180, -90);
  shape.lineTo(box.right() - top, box.top());
  if (top > 0) shape.arcTo(QRectF(box.right() - 2 * top, box.top(), 2 * top, 2 * top), 90, -90);
  shape.lineTo(box.right(), box.bottom() - bottom);
  if (bottom > 0) shape.arcTo(QRectF(box.right() - 2 * bottom, box.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
  shape.lineTo(box.left() + bottom, box.bottom());
  if (bottom > 0) shape.arcTo(QRectF(box.left(), box.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  shape.closeSubpath();
  painter.fillPath(shape, boxFill(readAloud()));
  if (!readAloud()) return;
  painter.save();
  // Clips the straight bar to the rounded corners; the restore below lifts the clip again before
  // the frame is stroked.
  painter.setClipPath(shape);
  const BookBoxStyle& style = BookBoxStyle::standard();
  painter.fillRect(QRectF(0, 0, style.readAloudBarWidth, box.height()), style.readAloudBar);
  painter.restore();
  // The frame: both sides of every piece, the top only of the first and the bottom only of the last.
  QPen pen(readAloudBorder(), 1);
  painter.setPen(pen);
  // Moves the path in by half the pen width, so the 1 px stroke stays within the widget: at 100
  // wide the right side runs along 99.5 and covers 99 to 100.
  const QRectF edge = box.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath frame;
  // Starts at the bottom left and goes clockwise. The path is left open, so a middle piece gets
  // just its two sides.
  frame.moveTo(edge.left(), roundBottom() ? edge.bottom() - bottom : edge.bottom());
  frame.lineTo(edge.left(), edge.top() + top);
  if (roundTop()) {
    frame.arcTo(QRectF(edge.left(), edge.top(), 2 * top, 2 * top), 180, -90);
    frame.lineTo(edge.right() - top, edge.top());
    frame.arcTo(QRectF(edge.right() - 2 * top, edge.top(), 2 * top, 2 * top), 90, -90);
  } else {
    // Jumps to the other side without drawing, which leaves the top open where the piece continues
    // an earlier one.
    frame.moveTo(edge.right(), edge.top());
  }
  frame.lineTo(edge.right(), edge.bottom() - bottom);
  if (roundBottom()) {
    frame.arcTo(QRectF(edge.right() - 2 * bottom, edge.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    frame.lineTo(edge.left() + bottom, edge.bottom());
    frame.arcTo(QRectF(edge.left(), edge.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  }
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(frame);
}

// ---- pictures ----

ReaderImage::ReaderImage(platform::ProviderContainer& container, std::shared_ptr<const ImageUnit> unit, QString campaignId,
                         double height, QWidget* parent)
    : QWidget(parent), _container(&container), _unit(std::move(unit)), _campaignId(std::move(campaignId)) {
  setObjectName(QStringLiteral("book-reader-image-") + _unit->block().id());
  const BookBlock& block = _unit->block();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _box = new QWidget(this);
  // Reserves the picture's place before there is a picture, so the column has its height from the
  // start. A height of 210.3 becomes 211, and a negative one 0.
  _box->setFixedHeight(static_cast<int>(std::ceil(std::max(0.0, height))));
  auto* inBox = new QVBoxLayout(_box);
  inBox->setContentsMargins(0, 0, 0, 0);
  column->addWidget(_box);
  // The gap belongs to the caption, so a picture without one adds no height below the box.
  if (!block.caption().isEmpty()) {
    column->addSpacing(kCaptionGap);
    QLabel* caption = styledLabel(block.caption(), appTheme().text.bodySmall, this);
    caption->setObjectName(QStringLiteral("book-reader-image-caption"));
    caption->setWordWrap(true);
    column->addWidget(caption);
  }
}

bool ReaderImage::event(QEvent* event) {
  // Makes the picture at the first polish or show, and only once. In an off-stage column it is
  // left out, and the fixed box height still gives the measurer the right size.
  if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && !_picture && !isOffStage(this)) makePicture();
  return QWidget::event(event);
}

// The height limit is the box's maximum height, which is the fixed height set in the constructor.
// The view gets an empty caption because this widget shows the caption in a label of its own.
void ReaderImage::makePicture() {
  const BookBlock& block = _unit->block();
  _picture = new BookImageView(_container,
                               {.campaignId = _campaignId,
                                .assetId = block.assetId(),
                                .caption = {},
                                .alt = block.alt(),
                                .size = BrindleRichSize::large,
                                .heightLimit = static_cast<double>(_box->maximumHeight()),
                                .quiet = false},
                               _box);
  static_cast<QVBoxLayout*>(_box->layout())->addWidget(_picture, 1);
  // A child added to a visible parent stays hidden until it is shown; if the box is not visible
  // yet, the picture appears together with it.
  if (_box->isVisible()) _picture->show();
}

// ---- the unit view ----

QString ReaderUnitView::levelUpLine(int levels) {
  // 1 gives "+1 level at the end" and 2 gives "+2 levels at the end".
  return QStringLiteral("+") + QString::number(levels) + QStringLiteral(" level") +
         (levels == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" at the end");
}

QString ReaderUnitView::headingSubtitle(const HeadingUnit& heading) {
  const std::optional<SectionKind>& kind = heading.node().sectionKind();
  // An area that is not pinned to a scene falls through to the plain kind label, and a node
  // without a kind is labelled as general.
  if (kind == SectionKind::area && heading.sceneName()) {
    return QStringLiteral("Area \u00B7 pinned on ") + *heading.sceneName();
  }
  return label(kind.value_or(SectionKind::general));
}

ReaderUnitView::ReaderUnitView(platform::ProviderContainer& container, ReaderUnitViewOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("book-reader-unit-") + _options.unit->id());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const FlowUnitPtr& unit = _options.unit;
  // The casts are unchecked, so kind() must match the unit's real class. Each case sets
  // `_content`, which goes into the column after the switch.
  switch (unit->kind()) {
    case FlowUnitKind::opener:
      _content = opener(static_cast<const ChapterOpenerUnit&>(*unit));
      break;
    case FlowUnitKind::heading:
      _content = heading(static_cast<const HeadingUnit&>(*unit));
      break;
    case FlowUnitKind::paragraph:
      _content = paragraph(std::static_pointer_cast<const ParagraphUnit>(unit));
      break;
    case FlowUnitKind::box:
    case FlowUnitKind::row: {
      const BookBlock& block = unit->kind() == FlowUnitKind::box ? static_cast<const BoxUnit&>(*unit).block()
                                                                  : static_cast<const RowUnit&>(*unit).block();
      _content = new BookBlockView(container,
                                   {.block = block,
                                    .campaignId = _options.campaignId,
                                    .size = BrindleRichSize::large,
                                    .surface = BookSurface::page,
                                    .onLink = _options.follow,
                                    .actions = _options.actions},
                                   this);
      // Has to come before the view enters the column, where its size may first be asked for.
      presizeTexts(_content, readerTextWidth(_options.metrics));
      break;
    }
    case FlowUnitKind::image: {
      auto image = std::static_pointer_cast<const ImageUnit>(unit);
      // Worked out before `image` is moved into the view below. Without a layout controller the
      // height for a picture of unknown size is used.
      const double height = _options.layout ? _options.layout->pictureHeight(*image, _options.metrics)
                                            : BookLayoutController::kUnknownPictureHeight;
      _content = new ReaderImage(container, std::move(image), _options.campaignId, height, this);
      break;
    }
  }
  column->addWidget(_content);
}

QWidget* ReaderUnitView::opener(const ChapterOpenerUnit& unit) {
  const BookNode& chapter = unit.chapter();
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // An untitled chapter still shows its heading() text, but in the muted colour; heading() below
  // does the same for sections.
  const QColor colour = chapter.title().isEmpty() ? kReaderMutedColor : kReaderTitleColor;
  auto* title = new ClampedText(chapter.heading(), AppFonts::title(kOpenerTitleSize, colour), kOpenerTitleLines,
                                Qt::AlignHCenter, box);
  title->setObjectName(QStringLiteral("book-reader-opener-title"));
  column->addWidget(title);
  column->addSpacing(12);
  column->addWidget(new BrindleNameRule(box), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  if (const std::optional<LevelUp>& levelUp = chapter.levelUp()) {
    QLabel* line = wrappedLabel(levelUpLine(levelUp->levels()), appTheme().text.bodyMedium.withColor(kReaderMutedColor),
                                readerTextWidth(_options.metrics), box);
    line->setObjectName(QStringLiteral("book-reader-opener-level-up"));
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
  }
  return box;
}

QWidget* ReaderUnitView::heading(const HeadingUnit& unit) {
  const BookNode& node = unit.node();
  const TextTheme& text = appTheme().text;
  // Levels 0 and 1 share the title font, level 2 takes the large title style and deeper levels the
  // medium one.
  TextStyle style = unit.level() <= 1 ? AppFonts::title(20, kReaderTitleColor)
                    : unit.level() == 2 ? text.titleLarge.withWeight(600)
                                        : text.titleMedium.withWeight(600);
  if (node.title().isEmpty()) style = style.withColor(kReaderMutedColor);
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, kHeadingEndSpace, 0);
  column->setSpacing(0);
  // Takes off the same space as the column's right margin above; if the two differ, the labels are
  // laid out a second time at another width.
  const int width = readerTextWidth(_options.metrics) - kHeadingEndSpace;
  QLabel* title = wrappedLabel(node.heading(), style, width, box);
  title->setObjectName(QStringLiteral("book-reader-heading-title"));
  column->addWidget(title);
  column->addSpacing(2);
  QLabel* subtitle = wrappedLabel(headingSubtitle(unit), text.bodySmall.withColor(kReaderMutedColor), width, box);
  subtitle->setObjectName(QStringLiteral("book-reader-heading-subtitle"));
  column->addWidget(subtitle);
  return box;
}

// The text starts without a parent and gets one on either path: this view for a plain paragraph,
// or the box piece that wraps it. Its width is the page's text width less the side insets of the
// piece, so 400 with insets of 16 and 14 would give 370.
QWidget* ReaderUnitView::paragraph(const std::shared_ptr<const ParagraphUnit>& unit) {
  const bool readAloud = unit->inBox() && unit->block().type() == BlockType::readAloud;
  auto* text = new BookRichText(unit->markdown().toStdString(), BrindleRichSize::large, readAloud, _options.follow);
  // As wide as the page makes it from the start, so its first size hint is already the height it keeps.
  const QMargins insets = unit->inBox() ? BoxPiece::insetsOf(*unit) : QMargins();
  text->resize(std::max(1, readerTextWidth(_options.metrics) - insets.left() - insets.right()), text->height());
  if (!unit->inBox()) {
    text->setParent(this);
    return text;
  }
  return new BoxPiece(unit, text, this);
}

}  // namespace app
