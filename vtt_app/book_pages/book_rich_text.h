#pragma once
// A book block's rich text as the book's pages show it. Its height is what the rich view's document lays
// out at a width: each line of text laid out alone, as that document lays it out (its fonts, fixed line
// heights, list indent and the space between blocks), without a document; only a text with an empty line
// is measured from one document of its own, built as the rich view builds its document. The rich view that
// draws it (selectable, its links followed) is made only when it is first shown outside the reader's
// off-stage column, so measuring a page's units never makes a text edit. Where the text takes no pointer (a
// closed block on the editor's page, which a tap opens), `drawOnly` paints it from its document and never
// makes the view.
//
//   auto* text = new BookRichText(markdown, BrindleRichSize::large, /*italic=*/false, follow, parent);
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/rich_text/book_link.h"
#include "vtt_app/ui/brindle_rich_size.h"

class QTextDocument;

namespace app {

class BrindleRichView;

class BookRichText final : public QWidget {
  Q_OBJECT

 public:
  BookRichText(std::string markdown, BrindleRichSize size, bool italic,
               std::function<void(const base::BookLink&)> follow, QWidget* parent = nullptr);
  ~BookRichText() override;

  const std::string& markdown() const { return _markdown; }
  // The view drawing the text; none before it is first shown on stage, and none while drawn only.
  BrindleRichView* view() const { return _view; }
  // Painted from the document alone from now on, with no view; set before the text is first shown.
  void drawOnly() { _drawOnly = true; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Only while there is no view: a page pictured before it is shown, or a text drawn only.
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Parsed;
  const Parsed& parsed() const;
  const QTextDocument& laidAt(int width) const;
  int linesHeightAt(int width) const;
  void keepHeight(int width, int height) const;

  std::string _markdown;
  BrindleRichSize _size;
  bool _italic;
  std::function<void(const base::BookLink&)> _follow;
  mutable std::unique_ptr<Parsed> _parsed;
  mutable std::unique_ptr<QTextDocument> _document;
  mutable int _laidWidth = -1;
  mutable int _height = 0;
  // Heights by width, newest last: a layout pass asks at a few widths in turn (with and without the scroll
  // bar, minimum and preferred), and one document laid at one width would be laid out again at each.
  static constexpr std::size_t heightsKept = 4;
  mutable std::vector<std::pair<int, int>> _heights;
  BrindleRichView* _view = nullptr;
  bool _drawOnly = false;
};

}  // namespace app
