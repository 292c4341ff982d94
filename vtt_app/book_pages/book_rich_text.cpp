#include "vtt_app/book_pages/book_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/rich_text/markdown_delta.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/richtext/rich_text_styles.h"

namespace app {

namespace {

// A text of one paragraph (neither a heading nor a list item): its characters, and the runs whose inline
// format differs from the body's, split where the document's fragments split.
struct BookTextParagraph {
  QString text;
  QList<QTextLayout::FormatRange> runs;
};

struct BookTextRun {
  bool bold = false;
  bool italic = false;
  QString link;
  bool operator==(const BookTextRun&) const = default;
};

bool isBookTextBlockLine(const base::Json& attributes) {
  if (!attributes.is_object()) return false;
  const auto header = attributes.find("header");
  const auto list = attributes.find("list");
  return (header != attributes.end() && header->is_number_integer()) ||
         (list != attributes.end() && (*list == "bullet" || *list == "ordered"));
}

// The run's characters as the document formats them; only what changes the shaping has to agree.
QTextCharFormat bookTextRunFormat(const BookTextRun& run, const platform::RichTextLook& look) {
  QFont font = look.body;
  if (run.bold) font.setWeight(static_cast<QFont::Weight>(look.boldWeight));
  if (run.italic) font.setItalic(true);
  QTextCharFormat format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  if (!run.link.isEmpty()) format.setFontUnderline(true);
  return format;
}

// The delta's one paragraph; none when the text is more than one paragraph, a heading or list line, or empty.
std::optional<BookTextParagraph> readBookTextParagraph(const base::Delta& delta, const platform::RichTextLook& look) {
  BookTextParagraph paragraph;
  QString text;
  std::vector<std::pair<qsizetype, BookTextRun>> starts;  // where each run begins
  bool ended = false;
  for (const base::DeltaInsert& insert : delta.inserts()) {
    if (!insert.isText()) continue;  // the document leaves embeds out too
    QString piece = QString::fromStdString(insert.text());
    if (piece.isEmpty()) continue;
    if (ended) return std::nullopt;  // a second line
    if (const qsizetype end = piece.indexOf(u'\n'); end >= 0) {
      if (end != piece.size() - 1 || isBookTextBlockLine(insert.attributes())) return std::nullopt;
      piece.chop(1);
      ended = true;
    }
    if (piece.isEmpty()) continue;
    BookTextRun run{.bold = insert.attribute("bold") == true, .italic = insert.attribute("italic") == true, .link = {}};
    if (insert.attribute("link").is_string()) run.link = QString::fromStdString(insert.attribute("link").get<std::string>());
    if (starts.empty() || !(starts.back().second == run)) starts.emplace_back(text.size(), run);
    text += piece;
  }
  if (text.isEmpty()) return std::nullopt;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const BookTextRun& run = starts[i].second;
    if (run == BookTextRun{}) continue;
    const qsizetype start = starts[i].first;
    const qsizetype end = i + 1 < starts.size() ? starts[i + 1].first : text.size();
    paragraph.runs.append({static_cast<int>(start), static_cast<int>(end - start), bookTextRunFormat(run, look)});
  }
  paragraph.text = std::move(text);
  return paragraph;
}

// The rich view's document wraps as a text edit does, with the document's own defaults besides.
QTextOption bookTextOption() {
  static const QTextOption option = [] {
    QTextDocument document;
    QTextOption wrapped = document.defaultTextOption();
    wrapped.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return wrapped;
  }();
  return option;
}

}  // namespace

// The markdown read once, for the height and for the document alike.
struct BookRichText::Parsed {
  base::Delta delta;
  std::optional<BookTextParagraph> paragraph;
};

BookRichText::BookRichText(std::string markdown, BrindleRichSize size, bool italic,
                           std::function<void(const base::BookLink&)> follow, QWidget* parent)
    : QWidget(parent), _markdown(std::move(markdown)), _size(size), _italic(italic), _follow(std::move(follow)) {
  // As the rich view: at least as tall as its text, its height following its width.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

BookRichText::~BookRichText() = default;

const BookRichText::Parsed& BookRichText::parsed() const {
  if (!_parsed) {
    _parsed = std::make_unique<Parsed>();
    _parsed->delta = base::MarkdownDelta::toDelta(_markdown);
    _parsed->paragraph = readBookTextParagraph(_parsed->delta, brindleRichStyles(_size, _italic));
  }
  return *_parsed;
}

void BookRichText::keepHeight(int width, int height) const {
  if (std::ranges::find(_heights, width, &std::pair<int, int>::first) != _heights.end()) return;
  if (_heights.size() == heightsKept) _heights.erase(_heights.begin());
  _heights.emplace_back(width, height);
}

// The document's layout of its one block: its lines at the fixed body line height (the space a paragraph
// keeps below it counts only before a next block).
int BookRichText::paragraphHeightAt(int width) const {
  const BookTextParagraph& text = *parsed().paragraph;
  const platform::RichTextLook look = brindleRichStyles(_size, _italic);
  QTextLayout layout(text.text, look.body);
  layout.setTextOption(bookTextOption());
  layout.setFormats(text.runs);
  int lines = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(lines * look.bodyLineHeight));
}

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
    platform::writeDelta(*_document, parsed().delta, brindleRichStyles(_size, _italic));
    _laidWidth = -1;
  }
  if (width != _laidWidth) {
    _document->setTextWidth(width);
    _height = static_cast<int>(std::ceil(_document->size().height()));
    _laidWidth = width;
    keepHeight(width, _height);
  }
  return *_document;
}

int BookRichText::heightForWidth(int width) const {
  width = std::max(width, 1);
  const auto known = std::ranges::find(_heights, width, &std::pair<int, int>::first);
  if (known != _heights.end()) return known->second;
  if (parsed().paragraph) {
    const int height = paragraphHeightAt(width);
    keepHeight(width, height);
    return height;
  }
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
    _laidWidth = -1;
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
