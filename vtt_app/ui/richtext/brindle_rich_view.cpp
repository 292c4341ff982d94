/*
 * Shows markdown in a read-only text widget that grows with its text. Markdown is turned into a
 * delta and written into the widget's own document with the current look; a change of size, italic
 * or gap builds a new look and reapplies it to the same document. Both paths drop the cached
 * height and tell the layout to ask again. Links are followed by comparing the anchor under the
 * press with the one under the release.
 */
#include "vtt_app/ui/richtext/brindle_rich_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "base/rich_text/markdown_delta.h"

namespace app {

BrindleRichView::BrindleRichView(const std::string& markdown, BrindleRichSize size, QWidget* parent)
    : QTextEdit(parent), _size(size), _look(brindleRichStyles(size, false)) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  // Must follow `setReadOnly`, which sets interaction flags of its own. Links are left out of the
  // flags because the mouse handlers here deal with them.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  document()->setDocumentMargin(0);
  viewport()->setCursor(Qt::ArrowCursor);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QString());
  QPalette colours = palette();
  // Lets whatever lies behind the view show through.
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Highlight, brindleRichSelection().selection);
  colours.setColor(QPalette::HighlightedText, _look.text);
  setPalette(colours);
  _markdown = markdown;
  platform::writeDelta(*document(), base::MarkdownDelta::toDelta(markdown), _look);
  // Connected after the first write, so filling the document in the constructor does not trigger
  // it.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    _heightWidth = -1;
    updateGeometry();
  });
}

void BrindleRichView::setMarkdown(const std::string& markdown) {
  // Compares the raw strings, so a different spelling of the same text still rewrites the
  // document.
  if (markdown == _markdown) return;
  _markdown = markdown;
  _heightWidth = -1;
  platform::writeDelta(*document(), base::MarkdownDelta::toDelta(markdown), _look);
  updateGeometry();
}

void BrindleRichView::setSize(BrindleRichSize size) {
  if (size == _size) return;
  _size = size;
  restyle();
}

void BrindleRichView::setItalic(bool italic) {
  if (italic == _italic) return;
  _italic = italic;
  restyle();
}

void BrindleRichView::setParagraphGap(std::optional<double> gap) {
  if (gap == _paragraphGap) return;
  _paragraphGap = gap;
  restyle();
}

void BrindleRichView::restyle() {
  // Built from all three settings each time, so changing one keeps the other two. Painting reads
  // `_look` too, hence the repaint at the end.
  _look = brindleRichStyles(_size, _italic, _paragraphGap);
  _heightWidth = -1;
  platform::restyle(*document(), _look);
  updateGeometry();
  viewport()->update();
}

int BrindleRichView::heightForWidth(int width) const {
  if (width == _heightWidth) return _heightAtWidth;
  // Laying out a copy leaves the shown document's text width alone. The height is rounded up, so
  // 40.2 gives 41 and the last line is not cut. A cached width of -1 marks the height as stale.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(width);
  _heightAtWidth = static_cast<int>(std::ceil(copy->size().height()));
  _heightWidth = width;
  return _heightAtWidth;
}

QSize BrindleRichView::sizeHint() const {
  // The view's own width: its viewport follows it only once the view is shown, and until then a hint at
  // the viewport's default width would lay the text out for nothing.
  const int width = std::max(contentsRect().width(), 1);
  return {QTextEdit::sizeHint().width(), heightForWidth(width)};
}

// A minimum width of 0 lets a layout narrow the view freely, while the height still has to hold
// the text.
QSize BrindleRichView::minimumSizeHint() const { return {0, sizeHint().height()}; }

void BrindleRichView::resizeEvent(QResizeEvent* event) {
  // The base class lays the text out at the new width first, so the height read next is current.
  // Asking for a new layout only when the heights differ keeps resizing from repeating itself.
  QTextEdit::resizeEvent(event);
  const int wanted = static_cast<int>(std::ceil(document()->size().height()));
  if (wanted != height()) updateGeometry();
}

void BrindleRichView::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  QPainter painter(viewport());
  // Scroll offsets are negated to match the text: scrolled down by 10, the document starts at -10.
  paintBrindleListLeading(painter, *document(), QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()),
                          _look);
}

void BrindleRichView::mousePressEvent(QMouseEvent* event) {
  _pressedAnchor = anchorAt(event->position().toPoint());
  QTextEdit::mousePressEvent(event);
}

void BrindleRichView::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  // Set after the base handler, so the arrow stays whatever cursor that handler chose.
  viewport()->setCursor(Qt::ArrowCursor);
}

void BrindleRichView::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  const QString anchor = anchorAt(event->position().toPoint());
  // A press on one link released on another, or on plain text, is no click.
  const bool click = event->button() == Qt::LeftButton && !anchor.isEmpty() && anchor == _pressedAnchor;
  // Cleared before the early return, so no anchor is left over for a later release.
  _pressedAnchor.clear();
  if (!click || !_onLink) return;
  // Only book links do anything; web addresses in stored text are never opened.
  if (const auto link = base::BookLink::parse(anchor.toStdString())) _onLink(*link);
}

}  // namespace app
