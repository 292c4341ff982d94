/*
 * Turns mouse, key, focus and hover events into calls of one tap callback and a set of look flags,
 * and offers the same tap to assistive technologies. Whether a callback is set decides if the
 * control is enabled; no separate flag is kept. The event handlers go through setPressed,
 * setHovered and setFocused, which drop changes that alter nothing and otherwise end in changed(),
 * which schedules a repaint and signals listeners. Painting then takes a fresh pressState() and
 * hands it to paintPress().
 */
#include "vtt_app/ui/brindle_press.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// A press is one accessible button whose press action runs its tap; the pointer gesture is not reported.
class PressAccessible : public QAccessibleWidget {
 public:
  explicit PressAccessible(BrindlePress* press) : QAccessibleWidget(press, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const BrindlePress* target = press();
    state.disabled = !target->isEnabledPress() && isButton();
    state.focusable = target->isEnabledPress();
    if (const auto& semantics = target->semantics()) {
      if (semantics->selected) {
        state.selectable = true;
        state.selected = *semantics->selected;
      }
      if (semantics->checked) {
        state.checkable = true;
        state.checked = *semantics->checked;
      }
      if (semantics->expanded) {
        state.expandable = true;
        state.expanded = *semantics->expanded;
        state.collapsed = !*semantics->expanded;
      }
    }
    return state;
  }

  QAccessible::Role role() const override { return isButton() ? QAccessible::Button : QAccessible::StaticText; }

  // An empty label falls through to the base class's name, while the tooltip and value are
  // returned even when empty.
  QString text(QAccessible::Text kind) const override {
    if (const auto& semantics = press()->semantics()) {
      if (kind == QAccessible::Name && !semantics->label.isEmpty()) return semantics->label;
      if (kind == QAccessible::Description) return semantics->tooltip;
      if (kind == QAccessible::Value) return semantics->value;
    }
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Listed only while enabled; doAction() needs no such check, because press() does nothing
    // without a callback.
    if (press()->isEnabledPress()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) {
      press()->press();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  // The cast holds because the factory below creates this interface only for a BrindlePress.
  BrindlePress* press() const { return static_cast<BrindlePress*>(widget()); }
  bool isButton() const { return !press()->semantics() || press()->semantics()->button; }
};

QAccessibleInterface* brindlePressAccessible(const QString&, QObject* object) {
  if (auto* press = qobject_cast<BrindlePress*>(object)) return new PressAccessible(press);
  // Null leaves other objects to the remaining accessibility factories.
  return nullptr;
}

}  // namespace

const BrindleWashStyle& BrindleWashStyle::standard() {
  static const BrindleWashStyle style{.focus = palette::focus, .pressed = palette::pressed, .hover = palette::hover};
  return style;
}

QColor BrindlePressState::wash(const BrindleWashStyle& style) const {
  if (!enabled) return Qt::transparent;
  if (focused) return style.focus;
  if (pressed) return style.pressed;
  if (hovered) return style.hover;
  return Qt::transparent;
}

bool isActivationKey(const QKeyEvent& event) {
  // Numpad Enter arrives with the keypad modifier set, so that bit is masked out first;
  // Shift+Enter still has Shift left and is refused.
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  if (held != Qt::NoModifier) return false;
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Space;
}

BrindlePress::BrindlePress(QWidget* parent) : QWidget(parent) {
  // The static initialiser installs the factory once, at the first construction, however many
  // controls follow.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(brindlePressAccessible);
    return true;
  }();
  (void)factoryInstalled;
  setAttribute(Qt::WA_Hover);
  applyEnabled();
}

void BrindlePress::setOnTap(std::function<void()> onTap) {
  const bool was = isEnabledPress();
  _onTap = std::move(onTap);
  // Swapping one callback for another keeps the control enabled, so a held press, the hover and
  // the focus survive.
  if (was == isEnabledPress()) return;
  if (!isEnabledPress()) {
    // What the pointer or the keyboard held is let go at once; no feedback is left behind.
    _pressed = false;
    _hovered = false;
    // This reaches focusOutEvent(), which may signal listeners before changed() below does; _onTap
    // is already empty, so pressState() reads all false by then.
    if (hasFocus()) clearFocus();
    _focused = false;
  } else {
    // A pointer already resting here sends no new enter event, so the hover is looked up.
    _hovered = underMouse();
  }
  applyEnabled();
  changed();
}

void BrindlePress::setBuilder(Builder builder) {
  _builder = std::move(builder);
  update();
}

void BrindlePress::setSemantics(std::optional<BrindleSemantics> semantics) {
  _semantics = std::move(semantics);
  setAccessibleName(_semantics ? _semantics->label : QString());
}

BrindlePressState BrindlePress::pressState() const {
  const bool enabled = isEnabledPress();
  return BrindlePressState{.enabled = enabled,
                           .hovered = enabled && _hovered,
                           .focused = enabled && _focused,
                           .pressed = enabled && _pressed};
}

// The key, mouse and accessibility paths each call this as their last step, so no member is
// touched once the callback has run.
void BrindlePress::press() {
  if (!_onTap) return;
  // The callback may disable or delete this control; it runs from a copy.
  const std::function<void()> onTap = _onTap;
  onTap();
}

void BrindlePress::applyEnabled() {
  const bool enabled = isEnabledPress();
  setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
  if (enabled) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void BrindlePress::paintPress(QPainter& painter, const BrindlePressState& state) {
  if (_builder) _builder(painter, QRectF(rect()), state);
}

void BrindlePress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paintPress(painter, pressState());
}

void BrindlePress::keyPressEvent(QKeyEvent* event) {
  if (isEnabledPress() && isActivationKey(*event)) {
    event->accept();
    press();
    return;
  }
  // The base class ignores keys it has no use for, so Esc or Shift+Enter travels on to the parent
  // widget.
  QWidget::keyPressEvent(event);
}

void BrindlePress::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabledPress()) {
    // The base class ignores the press, so one on a disabled control goes on to the parent.
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  setPressed(true);
}

void BrindlePress::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  // Read before setPressed() clears it. If the tap was removed while the button was held,
  // setOnTap() has already reset the flag and the release does nothing.
  const bool wasPressed = _pressed;
  setPressed(false);
  // A release away from the control cancels the tap.
  if (wasPressed && rect().contains(event->position().toPoint())) press();
}

void BrindlePress::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void BrindlePress::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

void BrindlePress::focusInEvent(QFocusEvent* event) {
  setFocused(true);
  QWidget::focusInEvent(event);
}

void BrindlePress::focusOutEvent(QFocusEvent* event) {
  setFocused(false);
  QWidget::focusOutEvent(event);
}

void BrindlePress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_shownOnce) {
    // Used up by the first show even if the control is disabled then, so enabling or showing it
    // again later does not pull the focus.
    _shownOnce = true;
    if (_autofocus && isEnabledPress()) setFocus(Qt::OtherFocusReason);
  }
}

void BrindlePress::setPressed(bool pressed) {
  // Only setting the flag needs an enabled control; clearing it goes through either way.
  if (_pressed == pressed || (pressed && !isEnabledPress())) return;
  _pressed = pressed;
  changed();
}

void BrindlePress::setHovered(bool hovered) {
  // Folded to false before the comparison, so a pointer entering a disabled control causes no
  // repaint and no signal.
  hovered = hovered && isEnabledPress();
  if (_hovered == hovered) return;
  _hovered = hovered;
  changed();
}

void BrindlePress::setFocused(bool focused) {
  focused = focused && isEnabledPress();
  if (_focused == focused) return;
  _focused = focused;
  changed();
}

void BrindlePress::changed() {
  update();
  emit pressStateChanged();
}

}  // namespace app
