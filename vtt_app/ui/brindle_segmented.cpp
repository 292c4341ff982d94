/*
 * Draws and runs a row of equally wide segments in one rounded outline. Each segment is a child
 * press that reads its data, the style and the selection from the owning control by index, so the
 * segment and widget vectors must keep the same order and length. The setters here store a value
 * and then call one refresh, which rewires taps and semantics and repaints. A tap only calls the
 * owner's callback; the highlight moves when the owner answers with `setSelected`.
 */
#include "vtt_app/ui/brindle_segmented.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

// One segment: a press that paints its fill, content and wash, clipped to the box's rounded ends.
class BrindleSegmentPress : public BrindlePress {
 public:
  BrindleSegmentPress(BrindleSegmented* owner, std::size_t index) : BrindlePress(owner), _owner(owner), _index(index) {}

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const BrindleSegmentedStyle& style = _owner->_style;
    const BrindleSegment& segment = _owner->_segments[_index];
    const bool selected = _owner->_selected.isValid() && segment.value == _owner->_selected;
    const bool dense = _owner->_dense;
    // The box's rounded ends, in this segment's coordinates.
    QPainterPath clip;
    // Inside the 1 px outline the radius is 1 smaller, so 6 becomes 5. Moving the box by minus the
    // segment's position puts it in local coordinates: for a segment at x = 101 it starts at 1 -
    // 101 = -100, so the rounded corners fall outside a middle segment.
    const double inner = style.radius - 1;
    clip.addRoundedRect(QRectF(_owner->rect()).adjusted(1, 1, -1, -1).translated(-QPointF(pos())), inner, inner);
    painter.setClipPath(clip);
    // Only for a single disabled segment in an enabled control. A wholly disabled control is
    // already dimmed by the graphics effect, and both together would give 0.38 * 0.38, about 0.14.
    if (_owner->isEnabledControl() && !segment.enabled) painter.setOpacity(style.disabledOpacity);
    if (selected) painter.fillRect(rect(), style.border);

    const QColor colour = selected ? style.selectedContent : style.content;
    TextStyle text = (dense ? style.denseLabel : style.label).withWeight(selected ? 600 : 500);
    const QFont font = text.font();
    const QFontMetricsF metrics(font);
    const int iconSize = segment.icon ? style.iconSize : 0;
    const int gap = segment.icon && !segment.label.isEmpty() ? style.iconGap : 0;
    const double labelWidth = segment.label.isEmpty() ? 0 : metrics.horizontalAdvance(segment.label);
    const int padding = dense ? style.densePadding : style.padding;
    const QRectF area = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    const double needed = iconSize + gap + labelWidth;
    painter.save();
    double room = area.width();
    if (dense && needed > room && needed > 0) {
      // Dense segments shrink their content to fit instead of cutting it; never grow it.
      const double factor = room / needed;
      painter.translate(area.center());
      painter.scale(factor, factor);
      painter.translate(-area.center());
      // Lengths below are in scaled units: 50 of them cover the 40 px there are, so the label
      // isn't cut.
      room = needed;
    }
    // The label gets what the icon and gap leave, never less than 0. With 60 px of room, an 18 px
    // icon, a 6 px gap and a 50 px label, it gets 36, and the content then starts at the area's
    // left edge.
    const double shownLabel = std::max(0.0, std::min(labelWidth, room - iconSize - gap));
    double x = area.center().x() - (iconSize + gap + shownLabel) / 2;
    if (segment.icon) {
      paintIcon(painter, *segment.icon, QRectF(x, area.center().y() - iconSize / 2.0, iconSize, iconSize), colour);
      x += iconSize + gap;
    }
    if (!segment.label.isEmpty()) {
      painter.setFont(font);
      painter.setPen(colour);
      // The extra 1 and 0.5 px keep rounding from cutting a label that fits exactly.
      painter.drawText(QRectF(x, area.top(), shownLabel + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(segment.label, Qt::ElideRight, shownLabel + 0.5));
    }
    // Undoes the dense scaling, so that the wash covers the whole segment. The clip was set before
    // the save and stays in force.
    painter.restore();
    const QColor wash = state.wash(style.wash);
    if (wash.alpha() > 0) painter.fillRect(rect(), wash);
  }

 private:
  BrindleSegmented* _owner;
  std::size_t _index;
};

const BrindleSegmentedStyle& BrindleSegmentedStyle::standard() {
  // Built at the first call and kept, so the theme's text styles are read just once.
  static const BrindleSegmentedStyle style{.border = palette::outline,
                                           .selectedContent = palette::onSurface,
                                           .content = palette::secondary,
                                           .label = appTheme().text.labelLarge,
                                           .denseLabel = appTheme().text.labelMedium,
                                           .wash = BrindleWashStyle::standard()};
  return style;
}

BrindleSegmented::BrindleSegmented(std::vector<BrindleSegment> segments, QWidget* parent,
                                   const BrindleSegmentedStyle& style)
    : QWidget(parent), _style(style), _segments(std::move(segments)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  for (std::size_t i = 0; i < _segments.size(); ++i) {
    auto* press = new BrindleSegmentPress(this, i);
    if (!_segments[i].key.isEmpty()) press->setObjectName(_segments[i].key);
    if (!_segments[i].tooltip.isEmpty()) press->setToolTip(_segments[i].tooltip);
    _widgets.push_back(press);
  }
  // The effect's opacity is fixed here; refresh only switches the effect on and off. It must exist
  // before refresh runs.
  _dim = new QGraphicsOpacityEffect(this);
  _dim->setOpacity(_style.disabledOpacity);
  setGraphicsEffect(_dim);
  refresh();
}

void BrindleSegmented::setOnChanged(std::function<void(std::optional<QVariant>)> onChanged) {
  _onChanged = std::move(onChanged);
  // Having a callback is what enables the control, so setting or clearing it has to update the
  // dimming and the taps.
  refresh();
}

void BrindleSegmented::setSelected(const QVariant& value) {
  _selected = value;
  refresh();
}

void BrindleSegmented::setDense(bool dense) {
  _dense = dense;
  updateGeometry();
  refresh();
}

void BrindleSegmented::refresh() {
  _dim->setEnabled(!isEnabledControl());
  for (std::size_t i = 0; i < _widgets.size(); ++i) {
    const BrindleSegment& segment = _segments[i];
    BrindlePress* press = _widgets[i];
    const bool selected = _selected.isValid() && segment.value == _selected;
    if (isEnabledControl() && segment.enabled) {
      press->setOnTap([this, i] { pressed(i); });
    } else {
      press->setOnTap({});
    }
    // Announced by its label, or by its tooltip when it has none.
    BrindleSemantics semantics{.label = segment.label.isEmpty() ? segment.tooltip : segment.label,
                               .tooltip = segment.label.isEmpty() ? QString() : segment.tooltip,
                               .selected = selected};
    press->setSemantics(semantics);
    press->update();
  }
  update();
}

void BrindleSegmented::pressed(std::size_t index) {
  if (!_onChanged || index >= _segments.size() || !_segments[index].enabled) return;
  const QVariant& value = _segments[index].value;
  // A copy, so that the callback may call `setOnChanged` without destroying the function that is
  // running.
  const auto onChanged = _onChanged;
  // With no valid selection, a press on any enabled segment counts as a new choice.
  if (!_selected.isValid() || value != _selected) {
    onChanged(value);
  } else if (_allowDeselect) {
    onChanged(std::nullopt);
  }
}

int BrindleSegmented::segmentWidthNeeded(std::size_t index) const {
  const BrindleSegment& segment = _segments[index];
  // Measured at weight 600, the selected one, though other segments are painted at 500, so the
  // size hint doesn't change with the selection. With an 18 px icon, a 6 px gap and a 40.3 px
  // label, 64.3 rounds up to 65, and 12 px of padding on both sides makes 89.
  const QFontMetricsF metrics((_dense ? _style.denseLabel : _style.label).withWeight(600).font());
  const int iconSize = segment.icon ? _style.iconSize : 0;
  const int gap = segment.icon && !segment.label.isEmpty() ? _style.iconGap : 0;
  const double label = segment.label.isEmpty() ? 0 : metrics.horizontalAdvance(segment.label);
  return static_cast<int>(std::ceil(iconSize + gap + label)) + 2 * (_dense ? _style.densePadding : _style.padding);
}

QSize BrindleSegmented::sizeHint() const {
  int widest = 0;
  for (std::size_t i = 0; i < _segments.size(); ++i) widest = std::max(widest, segmentWidthNeeded(i));
  const int count = static_cast<int>(_segments.size());
  const int lines = std::max(0, count - 1);
  // Every segment gets the widest one's width: three at 89 px, two lines between them and two
  // border pixels make 271. With no segments the width is just the 2 px border.
  return QSize(widest * count + lines + 2, _dense ? _style.denseHeight : _style.height);
}

QSize BrindleSegmented::minimumSizeHint() const {
  // Lets a layout squeeze the control far below its hint; the labels are then cut, or shrunk when
  // dense.
  return QSize(static_cast<int>(_segments.size()) * 2 + 2, sizeHint().height());
}

void BrindleSegmented::resizeEvent(QResizeEvent*) {
  const int count = static_cast<int>(_widgets.size());
  if (count == 0) return;
  // Inside the 1 px border, equal shares with a 1 px line between neighbours.
  const int inner = width() - 2 - (count - 1);
  int x = 1;
  for (int i = 0; i < count; ++i) {
    // Differences of running totals spread the division's remainder, so the shares add up to
    // exactly `inner`. At width 104 with three segments, `inner` is 100, the shares are 33, 33 and
    // 34, and the segments start at 1, 35 and 69, ending one pixel before the right edge.
    const int share = inner * (i + 1) / count - inner * i / count;
    _widgets[static_cast<std::size_t>(i)]->setGeometry(x, 1, share, height() - 2);
    x += share + 1;
  }
}

void BrindleSegmented::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(Qt::NoBrush);
  // The half pixel inset centres the 1 px pen on the outermost pixels, so the outline isn't cut
  // off at the widget's edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _style.radius, _style.radius);
  for (std::size_t i = 0; i + 1 < _widgets.size(); ++i) {
    const QRect right = _widgets[i]->geometry();
    // Fills the column that resizeEvent left free: a segment at x = 1 with width 33 has its last
    // pixel at 33, so the line is at 34 and the next segment starts at 35.
    painter.fillRect(QRect(right.right() + 1, 1, 1, height() - 2), _style.border);
  }
}

}  // namespace app
