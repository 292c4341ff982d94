/*
 * Shows text in a scrolling view inside a painted, rounded box and works out the box's size from
 * the text. `fill` writes the document and `applySize` measures it, so a new text needs them in
 * that order. A set height or width replaces the measured one, and while no height is set each
 * resize measures again.
 */
#include "vtt_app/ui/log_block.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// A view that lets the box decide its height: with a fixed box height it scrolls both ways, otherwise
// it is laid out as high as its text.
class LogBlockView : public QTextEdit {
 public:
  explicit LogBlockView(QWidget* parent) : QTextEdit(parent) {}
  // Zero hints keep the view from asking for room of its own; the box's size comes from the
  // document instead.
  QSize sizeHint() const override { return {0, 0}; }
  QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

const LogBlockStyle& LogBlockStyle::standard() {
  // Built on first use, since the font database needs the application object to exist.
  static const LogBlockStyle style{
      .families = {QStringLiteral("Consolas"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()},
      .text = palette::secondary,
      .heading = palette::onSurface};
  return style;
}

LogBlock::LogBlock(QString text, QColor background, QWidget* parent, const LogBlockStyle& style)
    : QWidget(parent), _style(style), _text(std::move(text)), _background(std::move(background)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(_style.horizontalPadding, _style.verticalPadding, _style.horizontalPadding,
                             _style.verticalPadding);
  _view = new LogBlockView(this);
  _view->setReadOnly(true);
  _view->setAcceptRichText(false);
  _view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _view->setLineWrapMode(QTextEdit::NoWrap);
  _view->setFrameShape(QFrame::NoFrame);
  _view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  QPalette clear = _view->palette();
  // A transparent base lets the rounded background painted by the box show through the view.
  clear.setColor(QPalette::Base, Qt::transparent);
  _view->setPalette(clear);
  _view->viewport()->setAutoFillBackground(false);
  // Without the document's default margin its size is the text's alone, and the padding is counted
  // once, in the box.
  _view->document()->setDocumentMargin(0);
  _view->document()->setUndoRedoEnabled(false);
  _view->setAccessibleName(QStringLiteral("Details"));
  setAccessibleName(QStringLiteral("Details"));
  layout->addWidget(_view);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  fill();
  applySize();
}

bool LogBlock::isHeading(const QString& line) {
  return line == QLatin1String("App") || line == QLatin1String("Where") || line.startsWith(QLatin1String("Recent log"));
}

void LogBlock::setText(QString text) {
  _text = std::move(text);
  fill();
  applySize();
}

void LogBlock::setBoxHeight(std::optional<int> height) {
  _height = height;
  applySize();
}

void LogBlock::setBoxWidth(std::optional<int> width) {
  _width = width;
  applySize();
}

// Replaces the whole document with `_text`. The size is converted from pixels to points: 11.5 at
// 96 dpi gives 11.5 * 72 / 96 = 8.625.
void LogBlock::fill() {
  QTextDocument* document = _view->document();
  document->clear();
  QTextCharFormat base;
  base.setFontFamilies(_style.families);
  base.setFontFixedPitch(true);
  base.setFontStyleHint(QFont::Monospace);
  // Point sizes are what a character format takes; the style's size is in logical pixels.
  base.setFontPointSize(_style.size * 72.0 / std::max(1, logicalDpiY()));
  base.setForeground(_style.text);
  QTextCharFormat heading = base;
  heading.setForeground(_style.heading);
  heading.setFontWeight(_style.headingWeight);
  QTextBlockFormat block;
  // A fixed height keeps lines evenly spaced whatever font they fall back to: 11.5 * 1.5 = 17.25.
  block.setLineHeight(_style.size * _style.lineHeight, QTextBlockFormat::FixedHeight);

  QTextCursor cursor(document);
  cursor.beginEditBlock();
  cursor.setBlockFormat(block);
  // An empty text still gives one empty line.
  const QStringList lines = _text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QTextCharFormat& format = isHeading(lines[i]) ? heading : base;
    // A cleared document already holds one block, which takes the first line; inserting a block
    // for it too would leave a blank line on top.
    if (i > 0) cursor.insertBlock(block, format);
    // An empty line inserts no characters, so its font has to come from the block's own character
    // format.
    cursor.setBlockCharFormat(format);
    cursor.insertText(lines[i], format);
  }
  cursor.endEditBlock();
  // Brings the view back to the top of the new text.
  _view->moveCursor(QTextCursor::Start);
}

int LogBlock::contentHeight() const { return static_cast<int>(std::ceil(_view->document()->size().height())); }

void LogBlock::applySize() {
  if (_width) {
    setFixedWidth(*_width);
  } else {
    // Lifts the limits that an earlier fixed width left behind.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
  if (_height) {
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(*_height);
  } else {
    // As high as the text, and the sideways scroll bar when the text is wider than the box.
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a width of 472 and a padding of 12 the inner width is 448, so text 500 wide needs the
    // sideways bar.
    const int inner = width() - 2 * _style.horizontalPadding;
    const bool sideways = _view->document()->idealWidth() > inner;
    const int bar = sideways ? _view->horizontalScrollBar()->sizeHint().height() : 0;
    // A content height of 173 with a padding of 10 gives 193, plus the bar; without that extra the
    // bar would cover the last lines.
    setFixedHeight(contentHeight() + 2 * _style.verticalPadding + bar);
  }
  updateGeometry();
}

QSize LogBlock::sizeHint() const {
  const int width =
      _width.value_or(static_cast<int>(std::ceil(_view->document()->idealWidth())) + 2 * _style.horizontalPadding);
  const int height = _height.value_or(contentHeight() + 2 * _style.verticalPadding);
  return {width, height};
}

// Only the padding is required, so a layout may make the box narrower than its text, which then
// scrolls.
QSize LogBlock::minimumSizeHint() const { return {2 * _style.horizontalPadding, 2 * _style.verticalPadding}; }

void LogBlock::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ScreenChangeInternal) fill();
}

void LogBlock::resizeEvent(QResizeEvent*) {
  if (!_height) applySize();  // the sideways scroll bar comes and goes with the width
}

void LogBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_background);
  painter.drawRoundedRect(QRectF(rect()), _style.radius, _style.radius);
}

}  // namespace app
