/*
 * Shows the label of the item whose value matches the held one, and opens an attached menu to
 * change it. Changes to the items, value, hint or handler go through one refresh, which rebuilds
 * the menu's entries and check mark, decides whether a tap opens the menu, and updates semantics,
 * size and paint. A menu choice comes back through `pick`, which shows it before telling the
 * owner, so a `setValue` made in the handler lands last. With a decoration set, sizing and
 * painting switch from the plain looks to a form field.
 */
#include "vtt_app/ui/brindle_select.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleSelectStyle& BrindleSelectStyle::standard() {
  // Filled in once, at the first call, so later calls don't read the theme again. Fields not set
  // here keep the defaults from the struct.
  static const BrindleSelectStyle style = [] {
    const AppTheme& theme = appTheme();
    BrindleSelectStyle s;
    s.fill = palette::secondaryContainer;
    s.content = palette::onSurface;
    s.hint = palette::secondary;
    s.chevron = palette::secondary;
    s.disabled = palette::disabledContent;
    s.text = theme.text.bodyMedium;
    s.fieldFill = theme.input.fill;
    s.fieldFocusedBorder = theme.input.focusedBorder;
    s.fieldFocusedBorderWidth = theme.input.focusedBorderWidth;
    s.radius = theme.input.radius;
    s.fieldText = theme.text.bodyLarge;
    s.fieldLabel = theme.text.bodySmall.withColor(theme.input.hint);
    return s;
  }();
  return style;
}

BrindleSelect::BrindleSelect(std::vector<BrindleMenuItem> items, QWidget* parent, const BrindleSelectStyle& style)
    : BrindlePressable(parent), _style(style), _items(std::move(items)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  _menu = new BrindleMenuAnchor(this, {});
  _menu->setItemHeight(32);
  _menu->setMatchAnchorWidth(true);
  _menu->setOnSelected([this](const QVariant& value) { pick(value); });
  _turn = new BrindleChevronTurn(this, _style.turnDuration);
  connect(_menu, &BrindleMenuAnchor::openChanged, this, [this](bool open) {
    update();  // a form field looks focused while its menu is open
    _turn->turnTo(open);
  });
  // Comes last because it uses the menu. There is no handler yet, so the select starts without a
  // tap action.
  refresh();
}

double BrindleSelect::chevronTurn() const { return _turn->value(); }

void BrindleSelect::setItems(std::vector<BrindleMenuItem> items) {
  _items = std::move(items);
  refresh();
}

void BrindleSelect::setValue(const QVariant& value) {
  // The change handler isn't called from here, so an owner can call this from inside its handler
  // without starting a loop.
  _value = value;
  refresh();
}

void BrindleSelect::setOnChanged(std::function<void(const QVariant&)> onChanged) {
  _onChanged = std::move(onChanged);
  refresh();
}

void BrindleSelect::setLook(BrindleSelectLook look) {
  _look = look;
  updateGeometry();
  update();
}

void BrindleSelect::setHint(QString hint) {
  _hint = std::move(hint);
  refresh();
}

void BrindleSelect::setDecoration(std::optional<BrindleFieldDecoration> decoration) {
  _decoration = std::move(decoration);
  // A form field fills the width and draws its own focus, so no wash.
  setShowWash(!_decoration);
  // The decoration and `setExpand` share the size policy, so both setters test both conditions.
  // Otherwise removing the decoration would undo an expand that is still wanted.
  setSizePolicy(_decoration || _expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  refreshSemantics();
  updateGeometry();
  update();
}

bool BrindleSelect::isFieldEmpty() const { return !chosen() && _hint.isEmpty(); }

bool BrindleSelect::looksFocused() const { return hasFocus() || _menu->isOpen(); }

void BrindleSelect::focusInEvent(QFocusEvent* event) {
  BrindlePressable::focusInEvent(event);
  update();
}

void BrindleSelect::focusOutEvent(QFocusEvent* event) {
  BrindlePressable::focusOutEvent(event);
  update();
}

void BrindleSelect::setExpand(bool expand) {
  _expand = expand;
  setSizePolicy(expand || _decoration ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  updateGeometry();
}

void BrindleSelect::setTextStyle(std::optional<TextStyle> style) {
  _textStyle = std::move(style);
  updateGeometry();
  update();
}

// The result points into `_items` and is valid only until the items are replaced. An invalid value
// chooses nothing, even if an item holds an invalid value too.
const BrindleMenuItem* BrindleSelect::chosen() const {
  if (!_value.isValid()) return nullptr;
  const auto it = std::ranges::find_if(_items, [this](const BrindleMenuItem& item) { return item.value == _value; });
  return it == _items.end() ? nullptr : &*it;
}

QString BrindleSelect::shownText() const {
  const BrindleMenuItem* item = chosen();
  return item ? item->label : _hint;
}

QColor BrindleSelect::shownColor() const {
  // The hint keeps its colour when the select is disabled; only a chosen item's text changes to
  // the disabled one.
  if (!chosen()) return _style.hint;
  return isEnabledPress() ? _style.content : _style.disabled;
}

void BrindleSelect::refresh() {
  std::vector<BrindleMenuEntry> entries(_items.begin(), _items.end());
  _menu->setEntries(std::move(entries));
  if (const BrindleMenuItem* item = chosen()) {
    // The value is copied into the closure, so the check doesn't depend on `_items`, which
    // `setItems` may replace. It compares values, so items that share the chosen value all match.
    _menu->setIsChecked([value = item->value](const QVariant& v) { return v == value; });
  } else {
    _menu->setIsChecked({});
  }
  if (_onChanged) {
    setOnTap([this] { _menu->toggle(); });
  } else {
    // The handler may be removed while the menu is open; closing it keeps the user from picking
    // with nobody to tell.
    _menu->close();
    setOnTap({});
  }
  refreshSemantics();
  // The width hint follows the shown text, so a new choice, hint or item list can change it.
  updateGeometry();
  update();
}

void BrindleSelect::refreshSemantics() {
  // Announced by the field's label, holding the chosen item's label (else the hint).
  setSemantics(BrindleSemantics{.label = _decoration ? _decoration->label : QString(), .value = shownText()});
}

void BrindleSelect::pick(const QVariant& value) {
  // Shown at once, whatever the owner does with it; its next value wins.
  _value = value;
  refresh();
  if (_onChanged) {
    // A copy, so that the handler may replace or clear itself through `setOnChanged` while it
    // runs. Nothing compares the old and new values here, so picking the chosen item again calls
    // it too.
    const auto onChanged = _onChanged;
    onChanged(value);
  }
}

QMargins BrindleSelect::padding() const {
  // The decoration takes precedence over the look. The field and the filled look have fixed
  // heights and need no vertical padding; the bare look gets its height from its content plus
  // these 3 px margins.
  if (_decoration) return QMargins(_style.fieldPadding, 0, _style.fieldPadding, 0);
  return _look == BrindleSelectLook::filled ? QMargins(10, 0, 6, 0) : QMargins(6, 3, 6, 3);
}

TextStyle BrindleSelect::textStyle() const { return _textStyle.value_or(_decoration ? _style.fieldText : _style.text); }

QSize BrindleSelect::sizeHint() const {
  const QFontMetricsF metrics(textStyle().font());
  const QMargins margins = padding();
  // In the filled look, a 50.4 px text with the 4 px gap and 20 px chevron makes 74.4, rounded up
  // to 75, and the 16 px of margins bring it to 91.
  const double row = metrics.horizontalAdvance(shownText()) + _style.chevronGap + _style.chevronSize;
  // The row is never lower than the chevron: in the bare look a 17 px font still gives 20 + 6 =
  // 26.
  const double rowHeight = std::max<double>(metrics.height(), _style.chevronSize);
  const int plain = _look == BrindleSelectLook::filled
                        ? _style.filledHeight
                        : static_cast<int>(std::ceil(rowHeight)) + margins.top() + margins.bottom();
  const int height = _decoration ? _style.fieldHeight : plain;
  return QSize(static_cast<int>(std::ceil(row)) + margins.left() + margins.right(), height);
}

QSize BrindleSelect::minimumSizeHint() const {
  const QMargins margins = padding();
  // Leaves 16 px for the text, which is cut to fit: the filled look comes to 10 + 6 + 4 + 20 + 16
  // = 56.
  return QSize(margins.left() + margins.right() + _style.chevronGap + _style.chevronSize + 16, sizeHint().height());
}

void BrindleSelect::keyPressEvent(QKeyEvent* event) {
  // The down arrow opens the menu as the activation keys do.
  if (event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      isEnabledPress()) {
    event->accept();
    press();
    return;
  }
  BrindlePressable::keyPressEvent(event);
}

// Needs a decoration, since its label is read without a check; `paintPress` comes here only when
// there is one.
void BrindleSelect::paintField(QPainter& painter, const BrindlePressState& state) {
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(_style.fieldFill);
  painter.drawRoundedRect(box, _style.radius, _style.radius);
  if (state.enabled && looksFocused()) {
    // A pen is centred on its path, so the outline moves in by half its width, 0.75 for 1.5, to
    // stay inside the widget.
    const double inset = _style.fieldFocusedBorderWidth / 2;
    painter.setPen(QPen(_style.fieldFocusedBorder, _style.fieldFocusedBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), _style.radius, _style.radius);
  }
  const QMargins margins = padding();
  const QRectF area = box.adjusted(margins.left(), 0, -margins.right(), 0);
  // The chevron is pinned to the right edge and its space is reserved first; in a very narrow
  // field the text's room stops at 0.
  const double room = std::max(0.0, area.width() - _style.chevronGap - _style.chevronSize);
  const TextStyle text = textStyle();
  const QColor labelColour = state.enabled ? _style.fieldLabel.color : _style.disabled;
  if (isFieldEmpty()) {
    // The label in the text's place.
    painter.setFont(text.font());
    painter.setPen(labelColour);
    painter.drawText(QRectF(area.left(), area.top(), room, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(text.font()).elidedText(_decoration->label, Qt::ElideRight, room));
  } else {
    const QFontMetricsF labelMetrics(_style.fieldLabel.font());
    const double labelHeight = _style.fieldLabel.lineHeight();
    const QFontMetricsF metrics(text.font());
    const double textHeight = text.lineHeight();
    // Centres the label and text as one block: in a 48 px box, line heights of 16 and 24 leave 8,
    // so the label starts at 4 and the text at 20.
    const double top = (box.height() - labelHeight - textHeight) / 2;
    painter.setFont(_style.fieldLabel.font());
    painter.setPen(labelColour);
    painter.drawText(QRectF(area.left(), top, room, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(_decoration->label, Qt::ElideRight, room));
    painter.setFont(text.font());
    painter.setPen(shownColor());
    painter.drawText(QRectF(area.left(), top + labelHeight, room, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(shownText(), Qt::ElideRight, room));
  }
  const double size = _style.chevronSize;
  painter.save();
  // The origin moves to the chevron's centre so that it turns in place: a turn of 0.5 is 90
  // degrees, and 1 points it the other way.
  painter.translate(QPointF(area.right() - size / 2, area.center().y()));
  painter.rotate(180 * _turn->value());
  paintIcon(painter, icons::selectChevron, QRectF(-size / 2, -size / 2, size, size),
            state.enabled ? _style.chevron : _style.disabled);
  painter.restore();
}

void BrindleSelect::paintPress(QPainter& painter, const BrindlePressState& state) {
  if (_decoration) {
    // The field is complete after this, so the base class's painting at the end is skipped.
    paintField(painter, state);
    return;
  }
  const QRectF box(rect());
  if (_look == BrindleSelectLook::filled) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(_style.fill);
    painter.drawRoundedRect(box, _style.radius, _style.radius);
  }
  const QMargins margins = padding();
  const QRectF area = box.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
  const TextStyle text = textStyle();
  const QFontMetricsF metrics(text.font());
  const double room = std::max(0.0, area.width() - _style.chevronGap - _style.chevronSize);
  // Cut first and measured afterwards, so the chevron follows the text as shown, not its full
  // length.
  const QString shown = metrics.elidedText(shownText(), Qt::ElideRight, room);
  // Expanding gives the text all the room and so pushes the chevron to the right edge. In a 100 px
  // area the room is 76: after a 40 px text the chevron's centre is at 54, or at 90 when expanded.
  const double textWidth = _expand ? room : std::min(room, metrics.horizontalAdvance(shown));
  painter.setFont(text.font());
  painter.setPen(shownColor());
  painter.drawText(QRectF(area.left(), area.top(), textWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
  const double size = _style.chevronSize;
  const QPointF centre(area.left() + textWidth + _style.chevronGap + size / 2, area.center().y());
  painter.save();
  painter.translate(centre);
  painter.rotate(180 * _turn->value());
  paintIcon(painter, icons::selectChevron, QRectF(-size / 2, -size / 2, size, size),
            state.enabled ? _style.chevron : _style.disabled);
  painter.restore();
  BrindlePressable::paintPress(painter, state);
}

}  // namespace app
