#pragma once
// The painted rows of a menu list: only the rows in sight are drawn, so any number of items costs the same.
// The list keeps what is shown and highlighted; the rows draw it, scroll, and turn the pointer into
// highlights and picks.
#include <QAbstractScrollArea>
#include <QPoint>
#include <optional>

namespace app {

class BrindleMenuList;

class BrindleMenuRows : public QAbstractScrollArea {
 public:
  explicit BrindleMenuRows(BrindleMenuList* list);

  BrindleMenuList* list() const { return _list; }
  // After the shown entries changed: the scroll range and a repaint.
  void refresh();
  int contentHeight() const;
  int offset() const;
  void scrollTo(int y);
  // The shown entry under a point of the viewport.
  std::optional<std::size_t> rowAt(QPoint point) const;
  // The shown entry's row in the viewport.
  QRect rowRect(std::size_t shown) const;

 protected:
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintEntry(QPainter& painter, std::size_t index, const QRect& row);

  BrindleMenuList* _list;
  std::optional<std::size_t> _pressedRow;
};

}  // namespace app
