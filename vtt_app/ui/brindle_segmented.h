#pragma once
// The kit's segmented control: a row of equally wide segments in one outlined box, at most one of them
// selected. The control keeps no choice of its own; it shows whatever `setSelected` last gave it.
//
//   auto* sides = new BrindleSegmented({{.value = "gm", .label = "GM"}, {.value = "player", .label = "Player"}});
//   sides->setSelected(QString("gm"));
//   sides->setOnChanged([this](std::optional<QVariant> value) { ... });
//
// Without `onChanged` the whole control is disabled and drawn at 38 % opacity.
#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QGraphicsOpacityEffect;

namespace app {

struct BrindleSegment {
  QVariant value = {};
  QString label = {};                           // may be empty for an icon-only segment
  std::optional<char32_t> icon = std::nullopt;  // before the label
  QString tooltip = {};
  bool enabled = true;
  QString key = {};  // the segment widget's object name
};

struct BrindleSegmentedStyle {
  QColor border;  // the box, the lines between segments, a selected segment's fill
  QColor selectedContent, content;
  double radius = 6;
  int height = 32;
  int denseHeight = 28;
  int padding = 12;
  int densePadding = 4;
  int iconSize = 18;
  int iconGap = 6;
  double disabledOpacity = 0.38;
  TextStyle label, denseLabel;
  BrindleWashStyle wash;

  static const BrindleSegmentedStyle& standard();
};

class BrindleSegmented : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleSegmented(std::vector<BrindleSegment> segments, QWidget* parent = nullptr,
                            const BrindleSegmentedStyle& style = BrindleSegmentedStyle::standard());

  // Gets the pressed segment's value, or none when the selected one is pressed again with `allowDeselect`.
  void setOnChanged(std::function<void(std::optional<QVariant>)> onChanged);
  // An invalid value (or one no segment has) selects nothing.
  void setSelected(const QVariant& value);
  const QVariant& selected() const { return _selected; }
  void setAllowDeselect(bool allow) { _allowDeselect = allow; }
  void setDense(bool dense);
  bool isDense() const { return _dense; }
  bool isEnabledControl() const { return static_cast<bool>(_onChanged); }

  // The segment widgets, left to right.
  const std::vector<BrindlePress*>& segmentWidgets() const { return _widgets; }
  const BrindleSegmentedStyle& style() const { return _style; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class BrindleSegmentPress;

  void pressed(std::size_t index);
  void refresh();
  int segmentWidthNeeded(std::size_t index) const;

  BrindleSegmentedStyle _style;
  std::vector<BrindleSegment> _segments;
  std::vector<BrindlePress*> _widgets;
  std::function<void(std::optional<QVariant>)> _onChanged;
  QVariant _selected;
  bool _allowDeselect = false;
  bool _dense = false;
  QGraphicsOpacityEffect* _dim = nullptr;
};

}  // namespace app
