#include "vtt_app/book_pages/book_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "base/rich_text/markdown_delta.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/richtext/rich_text_styles.h"

namespace app {

BookRichText::BookRichText(std::string markdown, BrindleRichSize size, bool italic,
                           std::function<void(const base::BookLink&)> follow, QWidget* parent)
    : QWidget(parent), _markdown(std::move(markdown)), _size(size), _italic(italic), _follow(std::move(follow)) {
  // As the rich view: at least as tall as its text, its height following its width.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

BookRichText::~BookRichText() = default;

const QTextDocument& BookRichText::laidAt(int width) const {
  width = std::max(width, 1);
  if (!_document) {
    // What the rich view's own document holds: its look, no margin, its widget's font and a text edit's
    // wrapping.
    _document = std::make_unique<QTextDocument>();
    _document->setDocumentMargin(0);
    _document->setDefaultFont(font());
    QTextOption option = _document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _document->setDefaultTextOption(option);
    platform::writeDelta(*_document, base::MarkdownDelta::toDelta(_markdown), brindleRichStyles(_size, _italic));
    _laidWidth = -1;
  }
  if (width != _laidWidth) {
    _document->setTextWidth(width);
    _height = static_cast<int>(std::ceil(_document->size().height()));
    _laidWidth = width;
    if (std::ranges::find(_heights, width, &std::pair<int, int>::first) == _heights.end()) {
      if (_heights.size() == heightsKept) _heights.erase(_heights.begin());
      _heights.emplace_back(width, _height);
    }
  }
  return *_document;
}

int BookRichText::heightForWidth(int width) const {
  width = std::max(width, 1);
  const auto known = std::ranges::find(_heights, width, &std::pair<int, int>::first);
  if (known != _heights.end()) return known->second;
  laidAt(width);
  return _height;
}

QSize BookRichText::sizeHint() const { return {width(), heightForWidth(width())}; }

QSize BookRichText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void BookRichText::showEvent(QShowEvent*) {
  if (_view || isOffStage(this)) return;
  _view = new BrindleRichView(_markdown, _size, this);
  _view->setItalic(_italic);
  if (_follow) _view->setOnLink(_follow);
  _view->setGeometry(rect());
  _view->show();
}

void BookRichText::resizeEvent(QResizeEvent*) {
  if (_view) _view->setGeometry(rect());
}

void BookRichText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    _document.reset();
    _heights.clear();
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void BookRichText::paintEvent(QPaintEvent*) {
  if (_view) return;
  const QTextDocument& document = laidAt(width());
  const platform::RichTextLook look = brindleRichStyles(_size, _italic);
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  context.palette.setColor(QPalette::Text, look.text);
  document.documentLayout()->draw(&painter, context);
  paintBrindleListLeading(painter, document, QPointF(), look);
}

}  // namespace app
