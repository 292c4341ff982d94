/*
 * Draws one floating panel and turns presses, drags and keys on it into calls to the actions it
 * was given. The title bar and the grips each feed a drag tracker, which calls startDrag, dragBy
 * and endDrag in that order; dragBy does nothing without a start. A drag never moves the frame
 * directly: the wanted rectangle goes out through onMove, and the frame changes when place() is
 * called. Everything that sets its geometry, the opening animation included, passes through
 * applyGeometry.
 */
#include "vtt_app/tabletop/panels/floating_panel_frame.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr double floatingFrameRadius = 6;
constexpr QColor floatingTitleTopColor = palette::onSurface;  // the top panel's title
constexpr QColor floatingTitleOtherColor = palette::onSurfaceVariant;

// Straight-line distance, so a slop or a double-click range is a circle around the first point.
double floatingDistance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// An event without a device counts as a mouse and gets the mouse slop.
bool isFloatingTouch(const QMouseEvent& event) {
  const QPointingDevice* device = event.pointingDevice();
  return device != nullptr && device->type() == QInputDevice::DeviceType::TouchScreen;
}

// A pointer gesture that becomes a drag once it has moved past the slop: the title bar's and the grips'.
class FloatingDragTracker {
 public:
  // Global positions are used because the pressed widget moves with the panel. The slop is chosen
  // here and holds for the whole gesture.
  void press(const QMouseEvent& event) {
    _pressGlobal = event.globalPosition();
    _slop = isFloatingTouch(event) ? FloatingPanelFrame::touchSlop : FloatingPanelFrame::mouseSlop;
    _dragging = false;
    _pressed = true;
  }
  // The offset from the press once dragging, else none.
  std::optional<QPointF> move(const QMouseEvent& event, FloatingPanelFrame& frame) {
    if (!_pressed) return std::nullopt;
    const QPointF total = event.globalPosition() - _pressGlobal;
    // The slop only decides when the drag starts and is not taken off the offset: 30 pixels from
    // the press gives 30. Once dragging, coming back within the slop still moves the panel.
    if (!_dragging && floatingDistance(event.globalPosition(), _pressGlobal) > _slop) {
      _dragging = true;
      frame.startDrag();
    }
    return _dragging ? std::optional(total) : std::nullopt;
  }
  void release(FloatingPanelFrame& frame) {
    // A press that never passed the slop has no drag to end, so a plain click settles nothing.
    if (_dragging) frame.endDrag();
    _dragging = false;
    _pressed = false;
  }

 private:
  QPointF _pressGlobal;
  double _slop = FloatingPanelFrame::mouseSlop;
  bool _dragging = false;
  bool _pressed = false;
};

class FloatingTitleBarWidget final : public QWidget {
 public:
  explicit FloatingTitleBarWidget(FloatingPanelFrame& frame) : QWidget(&frame), _frame(frame) {
    setCursor(Qt::SizeAllCursor);
    setFocusPolicy(Qt::NoFocus);
  }

  // Where the header buttons begin, so the title stops before them.
  int textRight = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    // The bar lies one pixel inside the frame's border, so its corners need a radius of 5 to run
    // parallel to the frame's 6.
    const double r = floatingFrameRadius - 1;
    // Extended 5 pixels past the bottom, where the clip cuts the lower corners off. Only the top
    // ones come out rounded.
    bar.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.setClipRect(rect());
    painter.fillPath(bar, palette::bar);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette::outlineVariant);
    paintIcon(painter, icons::dragHandle, QRectF(10, (height() - 16) / 2.0, 16, 16), palette::onSurfaceVariant);
    const TextStyle style = appTheme().text.titleSmall;
    painter.setFont(style.font());
    painter.setPen(_frame.titleColor());
    // The text starts 6 pixels after the icon, which ends at 26, and stops 4 before the buttons:
    // with textRight at 200 it is 164 wide. A narrow panel gets an empty box, not a negative one.
    const QRectF textBox(32, 0, std::max(0, textRight - 32 - 4), height() - 1);
    const QString shown = painter.fontMetrics().elidedText(_frame.title(), Qt::ElideRight, int(textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The tracker and the frame follow the same press separately, one for dragging and one for
    // double clicks. Qt's default double-click handler calls this method too, so a quick second
    // press also arrives here.
    _drag.press(*event);
    _frame.titlePressed(event->globalPosition(), event->timestamp(), event->button(), event->buttons());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // No edge means that the whole panel moves.
    if (auto total = _drag.move(*event, _frame)) _frame.dragBy(*total, std::nullopt);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Ends the drag first, so the panel has settled before the frame decides whether this release
    // was a click.
    _drag.release(_frame);
    _frame.titleReleased(event->globalPosition(), event->timestamp(), isFloatingTouch(*event));
  }

 private:
  FloatingPanelFrame& _frame;
  FloatingDragTracker _drag;
};

class FloatingGripWidget final : public QWidget {
 public:
  FloatingGripWidget(FloatingPanelFrame& frame, tabletop::FloatingEdge edge)
      : QWidget(&frame), _frame(frame), _edge(edge) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(cursorOf(edge));
  }
  tabletop::FloatingEdge edge() const { return _edge; }

 protected:
  void mousePressEvent(QMouseEvent* event) override { _drag.press(*event); }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The same path as the title bar's, but with an edge, so dragBy resizes.
    if (auto total = _drag.move(*event, _frame)) _frame.dragBy(*total, _edge);
  }
  void mouseReleaseEvent(QMouseEvent*) override { _drag.release(_frame); }

 private:
  static Qt::CursorShape cursorOf(tabletop::FloatingEdge edge) {
    switch (edge) {
      case tabletop::FloatingEdge::left:
      case tabletop::FloatingEdge::right:
        return Qt::SizeHorCursor;
      case tabletop::FloatingEdge::top:
      case tabletop::FloatingEdge::bottom:
        return Qt::SizeVerCursor;
      case tabletop::FloatingEdge::topLeft:
      case tabletop::FloatingEdge::bottomRight:
        return Qt::SizeFDiagCursor;
      case tabletop::FloatingEdge::topRight:
      case tabletop::FloatingEdge::bottomLeft:
        // These two corners share the return below, which also gives the function a value after
        // the switch.
        break;
    }
    return Qt::SizeBDiagCursor;
  }

  FloatingPanelFrame& _frame;
  tabletop::FloatingEdge _edge;
  FloatingDragTracker _drag;
};

// A 16-pixel glyph in a 28-pixel box that runs its action on a click.
class FloatingIconButtonWidget final : public QWidget {
 public:
  FloatingIconButtonWidget(QWidget* parent, FloatingHeaderButton button) : QWidget(parent), _button(std::move(button)) {
    // Reads the key from the member, since the parameter has already been moved from.
    setObjectName(_button.key);
    setToolTip(_button.tooltip);
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint the button when the pointer enters or leaves; without it the hover wash
    // would appear late or stay behind.
    setAttribute(Qt::WA_Hover);
    setFixedSize(FloatingPanelFrame::buttonBox, FloatingPanelFrame::buttonBox);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || _pressed) {
      QPainterPath wash;
      wash.addRoundedRect(QRectF(rect()), 4, 4);
      painter.fillPath(wash, _pressed ? palette::focus : palette::hover);
    }
    // (28 - 16) / 2 leaves 6 pixels on each side of the glyph.
    const double inset = (FloatingPanelFrame::buttonBox - FloatingPanelFrame::iconSize) / 2.0;
    paintIcon(painter, _button.icon, QRectF(inset, inset, FloatingPanelFrame::iconSize, FloatingPanelFrame::iconSize),
              palette::onSurfaceVariant);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The event still counts as handled, so a press on a button does not reach the title bar and
    // start a drag.
    if (event->button() != Qt::LeftButton) return;
    _pressed = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go outside the box cancels the click, as with ordinary buttons.
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    if (click && _button.onPress) _button.onPress();  // may delete this button: nothing after it
  }

 private:
  FloatingHeaderButton _button;
  bool _pressed = false;
};

// Compass letters for the grips' object names, so the bottom left one ends in "-resize-sw".
QString gripName(tabletop::FloatingEdge edge) {
  switch (edge) {
    case tabletop::FloatingEdge::left:
      return QStringLiteral("w");
    case tabletop::FloatingEdge::right:
      return QStringLiteral("e");
    case tabletop::FloatingEdge::top:
      return QStringLiteral("n");
    case tabletop::FloatingEdge::bottom:
      return QStringLiteral("s");
    case tabletop::FloatingEdge::topLeft:
      return QStringLiteral("nw");
    case tabletop::FloatingEdge::bottomRight:
      return QStringLiteral("se");
    case tabletop::FloatingEdge::topRight:
      return QStringLiteral("ne");
    case tabletop::FloatingEdge::bottomLeft:
      break;
  }
  return QStringLiteral("sw");
}

}  // namespace

FloatingPanelFrame::FloatingPanelFrame(QString id, QString title, tabletop::FloatingKind kind,
                                       FloatingFrameActions actions, std::unique_ptr<QWidget> body, QWidget* parent)
    : QWidget(parent), _id(std::move(id)), _title(std::move(title)), _kind(kind), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("floating-") + _id);
  setAccessibleName(_title);
  setFocusPolicy(Qt::ClickFocus);
  // The frame paints its own rounded box, so the corners outside it stay clear and show what lies
  // behind.
  setAttribute(Qt::WA_NoSystemBackground);
  _titleBar = new FloatingTitleBarWidget(*this);
  _titleBar->setObjectName(QStringLiteral("floating-") + _id + QStringLiteral("-title"));
  // A missing body becomes an empty widget, so the layout can use _body without a check. The
  // parent set next takes over the ownership released here.
  _body = body ? body.release() : new QWidget;
  _body->setParent(this);
  if (!tabletop::floatingFixedSize(_kind)) {
    // Stacked so that the corner squares lie above the strips.
    for (tabletop::FloatingEdge edge :
         {tabletop::FloatingEdge::left, tabletop::FloatingEdge::right, tabletop::FloatingEdge::top,
          tabletop::FloatingEdge::bottom, tabletop::FloatingEdge::topLeft, tabletop::FloatingEdge::bottomRight,
          tabletop::FloatingEdge::topRight, tabletop::FloatingEdge::bottomLeft}) {
      auto* grip = new FloatingGripWidget(*this, edge);
      grip->setObjectName(QStringLiteral("floating-") + _id + QStringLiteral("-resize-") + gripName(edge));
      _grips.push_back(grip);
    }
  }
  // Comes after the title bar, body and grips exist, because it ends in layOut, which places them
  // all.
  rebuildButtons();
  _appear.setStartValue(0.0);
  _appear.setEndValue(1.0);
  _appear.setDuration(appearMs);
  _appear.setEasingCurve(curves::easeOutCubicCurve());
  // Every step of the animation updates the opacity and the size together. The cast guards against
  // an effect that has already been removed.
  connect(&_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) effect->setOpacity(value.toDouble());
    applyGeometry();
  });
  connect(&_appear, &QVariantAnimation::finished, this, [this] {
    // Deletes the effect, so the panel is painted directly again. The animation is no longer
    // running, so applyGeometry now uses the full rectangle.
    setGraphicsEffect(nullptr);
    applyGeometry();
  });
  // Watches the whole application, because a press taken by a widget inside the body would not
  // reach the frame's own handlers.
  qApp->installEventFilter(this);
}

// Done while the frame is still whole, before its members and children are destroyed, so that no
// late event enters the filter.
FloatingPanelFrame::~FloatingPanelFrame() { qApp->removeEventFilter(this); }

// Keeps the rectangle unrounded, and the view as the bounds for the next drag. Rounding happens
// only when the geometry is applied.
void FloatingPanelFrame::place(const tabletop::FloatingRect& rect, const tabletop::ScreenSize& view) {
  _rect = rect;
  _view = view;
  applyGeometry();
}

void FloatingPanelFrame::setTop(bool top) {
  if (top == _top) return;
  _top = top;
  _titleBar->update();
}

void FloatingPanelFrame::setTitle(QString title) {
  if (title == _title) return;
  _title = std::move(title);
  setAccessibleName(_title);
  _titleBar->update();
}

void FloatingPanelFrame::setHeaderButtons(std::vector<FloatingHeaderButton> buttons) {
  _headerButtons = std::move(buttons);
  rebuildButtons();
}

void FloatingPanelFrame::startDrag() {
  // All offsets of this drag are added to this rectangle, not to the latest one, so rounding and
  // clamping do not build up.
  _dragStart = _rect;
  if (_actions.onRaise) _actions.onRaise();
}

void FloatingPanelFrame::dragBy(QPointF total, std::optional<tabletop::FloatingEdge> edge) {
  if (!_dragStart) return;
  const tabletop::ScreenSize minimum = tabletop::floatingMinimumSize(_kind);
  // From a left edge at 72, offsets of 10 and then 30 give 82 and then 102, not 112. A panel
  // stopped at a limit therefore follows the pointer again once that comes back in range.
  const tabletop::FloatingRect next = edge ? _dragStart->resize(*edge, _view, minimum, total.x(), total.y())
                                           : _dragStart->shift(total.x(), total.y()).clampTo(_view, minimum);
  if (_actions.onMove) _actions.onMove(next);
}

void FloatingPanelFrame::endDrag() {
  if (!_dragStart) return;
  // Cleared before the action runs, so a second endDrag finds nothing to settle.
  _dragStart.reset();
  if (_actions.onSettle) _actions.onSettle();
}

void FloatingPanelFrame::titlePressed(QPointF at, unsigned long time, Qt::MouseButton button,
                                      Qt::MouseButtons buttons) {
  // Another button, or the left one with a second held down, cancels the press, and the release
  // that follows does nothing.
  if (button != Qt::LeftButton || buttons != Qt::LeftButton) {
    _press.reset();
    return;
  }
  // The time runs from the first click's release to this press, and both limits are inclusive.
  // Checking the order first keeps the unsigned subtraction from wrapping round.
  const bool second = _lastClick && time >= _lastClick->time && time - _lastClick->time <= doubleClickMs &&
                      floatingDistance(at, _lastClick->at) <= doubleClickDistance;
  _press = Press{at, second};
}

void FloatingPanelFrame::titleReleased(QPointF at, unsigned long time, bool touch) {
  // Takes the press and clears it in one step, so each press is used by one release at most.
  const std::optional<Press> press = std::exchange(_press, std::nullopt);
  // Without a compact action no click is remembered at all.
  if (!_actions.onToggleCompact || !press) return;
  // Tested before the double click, so a second press that turns into a drag moves the panel and
  // does not toggle it.
  if (floatingDistance(at, press->at) > (touch ? touchSlop : mouseSlop)) {
    _lastClick.reset();
  } else if (press->second) {
    // Forgotten before toggling, so a third quick click starts a new pair and does not toggle
    // straight back.
    _lastClick.reset();
    _actions.onToggleCompact();
  } else {
    _lastClick = Click{time, at};
  }
}

QColor FloatingPanelFrame::titleColor() const { return _top ? floatingTitleTopColor : floatingTitleOtherColor; }

bool FloatingPanelFrame::isAppearing() const { return _appear.state() == QAbstractAnimation::Running; }

void FloatingPanelFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // Half a pixel inwards puts the one-pixel border on whole pixels, where it stays sharp and
  // inside the widget.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), floatingFrameRadius, floatingFrameRadius);
  painter.fillPath(box, palette::canvas);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.drawPath(box);
}

void FloatingPanelFrame::resizeEvent(QResizeEvent*) { layOut(); }

void FloatingPanelFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    // Left for the parent, so other shortcuts work while the panel has the focus.
    event->ignore();
    return;
  }
  // Escape takes two steps from a field: the first press moves the focus to the frame, the second
  // finds no field and closes.
  if (typingInPanel()) {
    setFocus(Qt::OtherFocusReason);  // out of the field; the panel stays
  } else if (_actions.onClose) {
    _actions.onClose();
  }
  event->accept();
}

bool FloatingPanelFrame::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends a double-click event in place of the second press, so both types have to raise the
  // panel.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
      if (_actions.onRaise) _actions.onRaise();
      // A field being typed in keeps the focus. Otherwise the frame takes it, so that Escape
      // reaches this panel.
      if (!typingInPanel()) setFocus(Qt::MouseFocusReason);
    }
  }
  // The press is only observed: it still goes on to the widget under the pointer.
  return false;
}

void FloatingPanelFrame::showEvent(QShowEvent*) {
  // Runs for the first showing only, so a panel hidden and shown again does not fade in a second
  // time.
  if (_appeared) return;
  _appeared = true;
  if (BrindleMotion::reduced(this)) return;
  auto* effect = new QGraphicsOpacityEffect(this);
  // Starts clear, so the panel does not flash at full strength before the first step of the
  // animation.
  effect->setOpacity(0);
  setGraphicsEffect(effect);
  _appear.start();
}

bool FloatingPanelFrame::typingInPanel() const {
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus == this || !isAncestorOf(focus)) return false;
  // Climbs from the focused widget to the frame, so the focus on an inner part of a text field
  // counts as typing too.
  for (const QWidget* w = focus; w != nullptr && w != this; w = w->parentWidget()) {
    if (isTextField(w)) return true;
  }
  return false;
}

void FloatingPanelFrame::layOut() {
  const int w = width();
  const int h = height();
  _titleBar->setGeometry(1, 1, std::max(0, w - 2), titleHeight);
  // Places the buttons from the right, last one first. In a frame 320 wide the bar is 318, so the
  // last button starts at 288 and the one before at 260. Where the loop stops is where the title
  // text must end.
  int right = _titleBar->width() - 2;
  for (auto it = _buttons.rbegin(); it != _buttons.rend(); ++it) {
    right -= buttonBox;
    (*it)->move(right, (titleHeight - buttonBox) / 2);
  }
  static_cast<FloatingTitleBarWidget*>(_titleBar)->textRight = right;
  // Takes one pixel of border off each side and the title bar off the top; the limits at zero keep
  // a tiny frame from giving negative sizes.
  _body->setGeometry(1, 1 + titleHeight, std::max(0, w - 2), std::max(0, h - 2 - titleHeight));
  for (QWidget* grip : _grips) {
    switch (static_cast<FloatingGripWidget*>(grip)->edge()) {
      case tabletop::FloatingEdge::left:
        grip->setGeometry(0, 0, 6, h);
        break;
      case tabletop::FloatingEdge::right:
        grip->setGeometry(w - 6, 0, 6, h);
        break;
      case tabletop::FloatingEdge::top:
        grip->setGeometry(0, 0, w, 6);
        break;
      case tabletop::FloatingEdge::bottom:
        grip->setGeometry(0, h - 6, w, 6);
        break;
      case tabletop::FloatingEdge::topLeft:
        grip->setGeometry(0, 0, 12, 12);
        break;
      case tabletop::FloatingEdge::bottomRight:
        grip->setGeometry(w - 12, h - 12, 12, 12);
        break;
      case tabletop::FloatingEdge::topRight:
        grip->setGeometry(w - 12, 0, 12, 12);
        break;
      case tabletop::FloatingEdge::bottomLeft:
        grip->setGeometry(0, h - 12, 12, 12);
        break;
    }
    // Grips lie over the title bar and the body, and the corners come last in the list. The point
    // (3, 3) is in the left, top and top left grips, and the corner gets it.
    grip->raise();
  }
  _titleBar->update();
}

void FloatingPanelFrame::applyGeometry() {
  QRectF shown(_rect.left(), _rect.top(), _rect.width(), _rect.height());
  if (isAppearing()) {
    // Scaled about its centre while it appears.
    const double scale = 0.97 + 0.03 * _appear.currentValue().toDouble();
    const QPointF centre = shown.center();
    shown = QRectF(centre.x() - shown.width() * scale / 2, centre.y() - shown.height() * scale / 2,
                   shown.width() * scale, shown.height() * scale);
  }
  setGeometry(shown.toRect());
}

void FloatingPanelFrame::rebuildButtons() {
  // Later: a button's own press may have asked for the new ones.
  for (QWidget* button : _buttons) {
    // The old button lives on until the event loop deletes it. Without its name a lookup finds the
    // new one, and hidden it is neither seen nor clicked.
    button->setObjectName(QString());
    button->hide();
    button->deleteLater();
  }
  _buttons.clear();
  // Works on a copy, so the dock and close buttons are not added to the given ones again at each
  // rebuild.
  std::vector<FloatingHeaderButton> all = _headerButtons;
  if (_actions.onDock) {
    all.push_back({QStringLiteral("floating-") + _id + QStringLiteral("-dock"), icons::showAsPanel,
                   QStringLiteral("Dock"), _actions.onDock});
  }
  // Added last, which puts it at the far right of the bar.
  all.push_back({QStringLiteral("floating-") + _id + QStringLiteral("-close"), icons::close,
                 QStringLiteral("Close (Esc)"), _actions.onClose});
  for (FloatingHeaderButton& button : all) {
    auto* widget = new FloatingIconButtonWidget(_titleBar, std::move(button));
    // A child added to a parent that is already visible stays hidden until it is shown.
    widget->show();
    _buttons.push_back(widget);
  }
  layOut();
}

}  // namespace app
