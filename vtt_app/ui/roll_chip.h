#pragma once
// A roll expression or a result as a compact chip ("1d20+5", "17"). With `onPressed` it is a kit press that
// makes the roll and shows its tooltip after the pointer rests on it; without, it is only the text.
//
//   auto* chip = new RollChip(QStringLiteral("1d20+5"));
//   chip->setTooltip(QStringLiteral("Roll Athletics"));
//   chip->setOnPressed([this] { roll("1d20+5"); });
//   chip->setAccent(true);   // the gold look of a highlighted roll
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct RollChipStyle {
  TextStyle large, medium, small;  // weight 600 is set on each
  QColor text, accentText;
  QColor fill, accentFill, accentBorder;  // the pressable chip's
  int largeHeight = 36;
  int mediumHeight = 26;
  int smallHeight = 24;
  int sidePadding = 8;  // the pressable chip's, on each side
  double radius = 4;
  int tooltipDelay = 600;  // ms the pointer rests before the tooltip shows
  BrindleWashStyle wash;

  static const RollChipStyle& standard();
};

class RollChip : public QWidget {
  Q_OBJECT

 public:
  explicit RollChip(QString label, QWidget* parent = nullptr, const RollChipStyle& style = RollChipStyle::standard());

  void setLabel(QString label);
  const QString& label() const { return _label; }
  // Shown while the pointer rests on a pressable chip, and read out as its description.
  void setTooltip(QString tooltip);
  const QString& tooltip() const { return _tooltip; }
  // None makes the chip plain text: no background, no tooltip, no hover or keys.
  void setOnPressed(std::function<void()> onPressed);
  bool isPressable() const { return _press != nullptr; }
  // The gold look; `highlighted` is the same flag.
  void setAccent(bool accent);
  bool isAccent() const { return _accent; }
  void setHighlighted(bool highlighted) { setAccent(highlighted); }
  bool isHighlighted() const { return _accent; }
  // `large` wins over `small`.
  void setLarge(bool large);
  void setSmall(bool small);
  void setMinWidth(int minWidth);

  // The press of a pressable chip, else none.
  BrindlePress* press() const { return _press; }
  TextStyle textStyle() const;
  int chipHeight() const;
  bool isTooltipPending() const { return _tooltipTimer.isActive(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void paintChip(QPainter& painter, const QRectF& box, const BrindlePressState& state) const;
  void paintLabel(QPainter& painter, const QRectF& box) const;
  void showTooltip();
  void relayout();

  RollChipStyle _style;
  QString _label;
  QString _tooltip;
  std::function<void()> _onPressed;
  QPointer<BrindlePress> _press;
  QTimer _tooltipTimer;
  bool _accent = false;
  bool _large = false;
  bool _small = false;
  int _minWidth = 0;
};

}  // namespace app
