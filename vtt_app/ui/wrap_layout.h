#pragma once
// A layout that sets its widgets side by side in their preferred sizes and wraps onto a further row when
// the next one would pass the right edge; rows are `rowGap` apart, widgets in a row `gap` apart. Widgets stand
// at the top of their row unless the rows are centred or bottom-aligned.
//
//   auto* swatches = new WrapLayout(6, 6, picker);
//   swatches->addWidget(swatch);
#include <QLayout>
#include <QList>

namespace app {

class WrapLayout final : public QLayout {
 public:
  explicit WrapLayout(int gap, int rowGap, QWidget* parent = nullptr);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  // Each widget centred on its row's height (a row of controls of several heights).
  void setRowsCentred(bool centred) { _centred = centred; }
  // Each widget on its row's bottom edge (fields under captions of several heights).
  void setRowsAtBottom(bool bottom) { _bottom = bottom; }

 private:
  // Places the items in `rect` (only measures unless `apply`); the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
  int _gap;
  int _rowGap;
  bool _centred = false;
  bool _bottom = false;
};

}  // namespace app
