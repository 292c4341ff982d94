#pragma once
// A row of widgets that wraps onto further lines when the width runs out: `spacing` between widgets on a
// line, `runSpacing` between lines, each widget at its size hint (cut to the width when wider).
//
//   auto* chips = new WrapLayout(8, 4, holder);
//   chips->addWidget(new BrindleChip(QStringLiteral("Stealth")));
#include <QLayout>
#include <QList>

namespace app::characters {

class WrapLayout : public QLayout {
 public:
  explicit WrapLayout(int spacing, int runSpacing, QWidget* parent = nullptr);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (only measures when `apply` is false) and gives the height used.
  int place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
  int _runSpacing;
};

}  // namespace app::characters
