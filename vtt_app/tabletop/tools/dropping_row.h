#pragma once
// The drawer strip's row of compact controls: it shows its children left to right, 8 px apart, while they
// fit, and drops the first that does not and every one after it (a later, narrower one too), so the controls
// keep their order. A child of no width takes no spacing. After each layout it reports how many it showed.
//
//   auto* row = new DroppingRow([this](int shown) { laidOut(shown); });
//   row->addWidget(kindSelect);
#include <QLayout>
#include <functional>
#include <vector>

namespace app {

class DroppingRow final : public QLayout {
 public:
  static constexpr int spacingPx = 8;

  explicit DroppingRow(std::function<void(int shown)> onLaidOut, QWidget* parent = nullptr);
  ~DroppingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  void setGeometry(const QRect& rect) override;

  // How many children the last layout showed.
  int shown() const { return _shown; }

 private:
  std::vector<QLayoutItem*> _items;
  std::function<void(int)> _onLaidOut;
  int _shown = 0;
};

}  // namespace app
