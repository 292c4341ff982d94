#pragma once
// Lines of plain text in one text style, one under another, each wrapped at the list's width, painted by one
// widget rather than a label each: a Pack of hundreds of scenes lists them all, and as labels their making,
// measuring and showing froze the page for the frame they arrived in. It looks as the labels did; only the
// lines in view are drawn, and a line's wrapped height is worked out once for a width. A screen reader reads
// the lines as the list's description.
//
//   auto* scenes = new PackLineList(preview.scenes, appTheme().text.bodyMedium, parent);
#include <QString>
#include <QWidget>
#include <vector>

#include "vtt_app/ui/text_style.h"

namespace app {

class PackLineList final : public QWidget {
  Q_OBJECT

 public:
  PackLineList(std::vector<QString> lines, const TextStyle& style, QWidget* parent = nullptr);

  const std::vector<QString>& lines() const { return _lines; }
  // Where the line at `index` is drawn at the list's width.
  QRect lineRect(int index) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The tops of the lines at `width`, and the end of the last.
  const std::vector<int>& tops(int width) const;

  std::vector<QString> _lines;
  mutable std::vector<int> _tops;
  mutable int _topsWidth = -1;
};

}  // namespace app
