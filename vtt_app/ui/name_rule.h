#pragma once
// The thin gold rule under a name or heading (sheets, stat blocks, cards): 320 wide, 1 high, gold fading
// in from the left to full at the middle and out again to the right.
#include <QWidget>

namespace app {

class NameRule : public QWidget {
  Q_OBJECT

 public:
  explicit NameRule(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {320, 1}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The rule's gradient across `rect`, shared with the kit's other gilt lines.
void paintGiltLine(QPainter& painter, const QRectF& rect);

}  // namespace app
