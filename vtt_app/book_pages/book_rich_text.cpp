#include "vtt_app/book_pages/book_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/rich_text/markdown_delta.h"
#include "vtt_app/book_pages/reader_accessible.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/richtext/rich_text_styles.h"

namespace app {

namespace {

// One line of a text: its characters, its heading level (0 for a paragraph or list item), whether it is a
// list item, and the runs whose inline format differs from the line's own, split where the document's
// fragments split.
struct BookTextLine {
  QString text;
  int header = 0;
  bool listItem = false;
  QList<QTextLayout::FormatRange> runs;
  // The width of the line laid out whole (set on first use), or -1 where it breaks however wide it is: a
  // layout pass asks the height at several widths, and at any width the whole line fits in it stays one line.
  mutable std::optional<double> wholeWidth;
};

struct BookTextRun {
  bool bold = false;
  bool italic = false;
  QString link;
  bool operator==(const BookTextRun&) const = default;
};

// The run's characters as the document formats them; only what changes the shaping has to agree.
QTextCharFormat bookTextRunFormat(const BookTextRun& run, const QFont& lineFont, const platform::RichTextLook& look) {
  QFont font = lineFont;
  if (run.bold) font.setWeight(static_cast<QFont::Weight>(look.boldWeight));
  if (run.italic) font.setItalic(true);
  QTextCharFormat format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  if (!run.link.isEmpty()) format.setFontUnderline(true);
  return format;
}

const QFont& bookTextLineFont(int header, const platform::RichTextLook& look) {
  return header > 0 ? look.headings[static_cast<std::size_t>(header - 1)] : look.body;
}

// The delta's lines as the document writes them; none when a line is empty or there is no line: those are
// measured from the document itself.
std::optional<std::vector<BookTextLine>> readBookTextLines(const base::Delta& delta, const platform::RichTextLook& look) {
  std::vector<BookTextLine> lines;
  QString text;
  std::vector<std::pair<qsizetype, BookTextRun>> starts;  // where each run of the line begins
  const auto endLine = [&](const base::Json& attributes) {
    int header = 0;
    bool list = false;
    if (attributes.is_object()) {
      if (const auto h = attributes.find("header"); h != attributes.end() && h->is_number_integer()) {
        header = std::clamp(h->get<int>(), 1, 3);
      }
      if (const auto l = attributes.find("list"); l != attributes.end() && (*l == "bullet" || *l == "ordered")) list = true;
    }
    if (text.isEmpty()) return false;
    BookTextLine line{
        .text = {}, .header = header, .listItem = list && header == 0, .runs = {}, .wholeWidth = std::nullopt};
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const BookTextRun& run = starts[i].second;
      if (run == BookTextRun{}) continue;
      const qsizetype from = starts[i].first;
      const qsizetype to = i + 1 < starts.size() ? starts[i + 1].first : text.size();
      line.runs.append({static_cast<int>(from), static_cast<int>(to - from),
                        bookTextRunFormat(run, bookTextLineFont(header, look), look)});
    }
    line.text = std::exchange(text, QString());
    starts.clear();
    lines.push_back(std::move(line));
    return true;
  };
  for (const base::DeltaInsert& insert : delta.inserts()) {
    if (!insert.isText()) continue;  // the document leaves embeds out too
    BookTextRun run{.bold = insert.attribute("bold") == true, .italic = insert.attribute("italic") == true, .link = {}};
    if (insert.attribute("link").is_string()) run.link = QString::fromStdString(insert.attribute("link").get<std::string>());
    const QString all = QString::fromStdString(insert.text());
    qsizetype from = 0;
    while (from <= all.size()) {
      const qsizetype end = all.indexOf(u'\n', from);
      const QString piece = all.mid(from, end < 0 ? -1 : end - from);
      if (!piece.isEmpty()) {
        if (starts.empty() || !(starts.back().second == run)) starts.emplace_back(text.size(), run);
        text += piece;
      }
      if (end < 0) break;
      if (!endLine(insert.attributes())) return std::nullopt;
      from = end + 1;
    }
  }
  if (!text.isEmpty() && !endLine(nullptr)) return std::nullopt;
  if (lines.empty()) return std::nullopt;
  return lines;
}

// Wider than any page: a line laid out at it breaks only where its text does.
constexpr double kWholeLineWidth = 1e6;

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
  platform::RichTextLook look;
  base::Delta delta;
  std::optional<std::vector<BookTextLine>> lines;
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
    _parsed->look = brindleRichStyles(_size, _italic);
    _parsed->delta = base::MarkdownDelta::toDelta(_markdown);
    _parsed->lines = readBookTextLines(_parsed->delta, _parsed->look);
  }
  return *_parsed;
}

void BookRichText::keepHeight(int width, int height) const {
  if (std::ranges::find(_heights, width, &std::pair<int, int>::first) != _heights.end()) return;
  if (_heights.size() == heightsKept) _heights.erase(_heights.begin());
  _heights.emplace_back(width, height);
}

// What the document's layout gives its blocks: each line at its fixed line height, a list item's lines
// narrower by the document's one indent, and between two blocks the larger of the space below the first and
// above the second (below a list item the list's own space once the list ends); none above the first or
// below the last.
int BookRichText::linesHeightAt(int width) const {
  const platform::RichTextLook& look = parsed().look;
  double height = 0;
  static const double indent = QTextDocument().indentWidth();
  const BookTextLine* previous = nullptr;
  for (const BookTextLine& line : *parsed().lines) {
    const std::size_t level = static_cast<std::size_t>(std::max(line.header, 1) - 1);
    if (previous) {
      const double below = previous->header > 0 ? look.headingBelow
                           : previous->listItem ? (line.listItem ? look.listLineBelow : look.listBelow)
                                                : look.paragraphBelow;
      height += std::max(line.header > 0 ? look.headingAbove : 0, below);
    }
    previous = &line;
    const double lineWidth = line.listItem ? std::max(0.0, width - indent) : width;
    const auto lay = [&](double at) {
      QTextLayout layout(line.text, bookTextLineFont(line.header, look));
      layout.setTextOption(bookTextOption());
      layout.setFormats(line.runs);
      int count = 0;
      double widest = 0;
      layout.beginLayout();
      for (QTextLine laid = layout.createLine(); laid.isValid(); laid = layout.createLine()) {
        laid.setLineWidth(at);
        widest = laid.naturalTextWidth();
        ++count;
      }
      layout.endLayout();
      return std::pair(count, widest);
    };
    if (!line.wholeWidth) {
      const auto [count, widest] = lay(kWholeLineWidth);
      line.wholeWidth = count == 1 ? widest : -1.0;
    }
    // A pixel to spare keeps clear of the breaking's rounding.
    const int count = *line.wholeWidth >= 0 && lineWidth >= *line.wholeWidth + 1 ? 1 : lay(lineWidth).first;
    height += count * (line.header > 0 ? look.headingLineHeights[level] : look.bodyLineHeight);
  }
  return static_cast<int>(std::ceil(height));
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
    platform::writeDelta(*_document, parsed().delta, parsed().look);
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
  if (parsed().lines) {
    const int height = linesHeightAt(width);
    keepHeight(width, height);
    return height;
  }
  laidAt(width);
  return _height;
}

QSize BookRichText::sizeHint() const {
  // Until a layout has given it a width, its own is the widget's default, which no page has: the text is not
  // laid out there but measured as if each line fitted whole, and the layout asks at the real width next.
  if (!testAttribute(Qt::WA_Resized) && parsed().lines) {
    return {width(), linesHeightAt(static_cast<int>(kWholeLineWidth))};
  }
  return {width(), heightForWidth(width())};
}

QSize BookRichText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void BookRichText::showEvent(QShowEvent*) {
  if (_view || _drawOnly || isOffStage(this)) return;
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
    // The look is read again with the document: a new theme comes with new fonts.
    _parsed.reset();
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
  const platform::RichTextLook& look = parsed().look;
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  context.palette.setColor(QPalette::Text, look.text);
  document.documentLayout()->draw(&painter, context);
  paintBrindleListLeading(painter, document, QPointF(), look);
}

}  // namespace app
