#pragma once
// A plain text (never rich text: it is often other people's) wrapped at the widget's width and, while
// folded, cut after a number of lines: faded out over its last line, or ended with an ellipsis. Its lines
// are laid out once per width.
//
//   auto* body = new FoldedText(text, appTheme().text.bodySmall, 4, FoldedText::Cut::fade, card);
//   body->fitsAt(width);        // the whole text takes at most 4 lines
//   body->setFolded(false);     // the whole text
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "vtt_app/ui/text_style.h"

namespace app {

class FoldedText : public QWidget {
  Q_OBJECT

 public:
  enum class Cut { fade, ellipsis };

  FoldedText(QString text, TextStyle style, int maxLines, Cut cut, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  void setFolded(bool folded);
  // Shows the first `length` code units in semibold (a name at the start of a line).
  void setEmphasis(int length);
  bool folded() const { return _folded; }
  // Whether the whole text takes at most `maxLines` lines at `width`.
  bool fitsAt(int width) const;
  // The lines shown at the current width.
  int shownLines() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Lines {
    int width = -1;
    std::unique_ptr<QTextLayout> layout;
    int count = 0;
  };
  const Lines& linesAt(int width) const;
  int heightOf(int lines) const;

  QString _text;
  TextStyle _style;
  QFont _font;
  int _maxLines;
  Cut _cut;
  bool _folded = true;
  int _emphasis = 0;
  mutable Lines _lines;
};

}  // namespace app
