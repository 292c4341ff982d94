#pragma once
// The thin gold rule under a name or heading (sheets, stat blocks, cards): 320 wide, 1 high, gold fading
// in from the left to full at the middle and out again to the right.
#include <QColor>
#include <QSize>
#include <QWidget>

namespace app {

struct BrindleNameRuleStyle {
  QColor gilt;  // at the middle; clear at both ends
  QSize size{320, 1};

  static const BrindleNameRuleStyle& standard();
};

class BrindleNameRule : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleNameRule(QWidget* parent = nullptr,
                           const BrindleNameRuleStyle& style = BrindleNameRuleStyle::standard());

  QSize sizeHint() const override { return _style.size; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleNameRuleStyle _style;
};

// The rule's gradient across `rect` in `gilt`, shared with the kit's other gilt lines.
void paintGiltLine(QPainter& painter, const QRectF& rect, const QColor& gilt = BrindleNameRuleStyle::standard().gilt);

}  // namespace app
