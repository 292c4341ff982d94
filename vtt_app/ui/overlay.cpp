/*
 * Keeps a list of entry widgets, bottom first, and turns their rectangles into the layer's mask,
 * so presses beside them reach the page. Changes to the list, and entries that move, resize, show
 * or hide, lead to updateMask(), which also shows or hides the layer itself. An application-wide
 * event filter is installed while some entry wants to hear of outside presses. Esc comes another
 * way, as a key event passed up from the focused widget inside an entry.
 */
#include "vtt_app/ui/overlay.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "vtt_app/ui/page_stack.h"

namespace app {

Overlay::Overlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();  // shown while it has a visible entry
}

Overlay::~Overlay() {
  if (_watchingPresses) qApp->removeEventFilter(this);
}

// The walk starts at the widget itself. It gives null when neither an overlay nor a page stack is
// found on the way up.
Overlay* Overlay::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* overlay = qobject_cast<Overlay*>(const_cast<QWidget*>(w))) return overlay;
    if (auto* stack = qobject_cast<const PageStack*>(w)) return stack->overlay();
  }
  return nullptr;
}

void Overlay::insert(QWidget* widget, OverlayEntry entry) {
  if (Item* item = itemOf(widget)) {
    // The new options replace the old ones whole, so widgets added through extendTapRegion() are
    // dropped unless passed again.
    Item moved{item->widget, std::move(entry)};
    std::erase_if(_items, [widget](const Item& i) { return i.widget == widget; });
    _items.push_back(std::move(moved));
  } else {
    widget->setParent(this);
    // When the overlay is already on show, a new child stays hidden until its own show(); this
    // filter notices that and refreshes the mask.
    widget->installEventFilter(this);
    _items.push_back(Item{widget, std::move(entry)});
  }
  widget->raise();
  updatePressWatch();
  updateMask();
}

void Overlay::remove(QWidget* widget) {
  if (!itemOf(widget)) return;
  // Forgotten before it is hidden, so the Hide event no longer comes through the filter. The
  // deletion waits for the event loop because remove() may be called from the entry's own
  // callback.
  forget(widget);
  widget->hide();
  widget->deleteLater();
}

void Overlay::forget(QWidget* widget) {
  std::erase_if(_items, [widget](const Item& item) { return item.widget == widget || !item.widget; });
  if (widget) widget->removeEventFilter(this);
  updatePressWatch();
  updateMask();
}

bool Overlay::contains(const QWidget* widget) const {
  return std::ranges::any_of(_items, [widget](const Item& item) { return item.widget == widget; });
}

void Overlay::extendTapRegion(const QWidget* entry, QWidget* widget) {
  if (Item* item = itemOf(entry)) {
    std::erase_if(item->entry.tapRegion, [](const QPointer<QWidget>& w) { return !w; });
    item->entry.tapRegion.emplace_back(widget);
  }
}

std::vector<QWidget*> Overlay::entries() const {
  std::vector<QWidget*> widgets;
  for (const Item& item : _items) {
    if (item.widget) widgets.push_back(item.widget);
  }
  return widgets;
}

// The pointer leads into the vector, so it must not be used after an entry is added or erased.
Overlay::Item* Overlay::itemOf(const QWidget* widget) {
  auto it = std::ranges::find_if(_items, [widget](const Item& item) { return item.widget == widget; });
  return it == _items.end() ? nullptr : &*it;
}

QRect Overlay::rectOf(const QWidget* widget) const {
  // Going through global coordinates lets the widget sit anywhere in the window, not just under
  // the overlay.
  return QRect(mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
}

void Overlay::updateMask() {
  QRegion region;
  bool offStage = false;
  for (const Item& item : _items) {
    // isHidden() and not !isVisible(): while the overlay is hidden none of its children are
    // visible, and it would then never show itself again.
    if (!item.widget || item.widget->isHidden()) continue;
    if (item.entry.offStage) {
      offStage = true;
    } else {
      region += item.widget->geometry();
    }
  }
  region &= rect();
  if (region.isEmpty() && !offStage) {
    hide();
    return;
  }
  // An empty mask would be no mask at all; one pixel outside the overlay masks everything away.
  setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
  show();
  raise();
}

void Overlay::updatePressWatch() {
  const bool wanted =
      std::ranges::any_of(_items, [](const Item& item) { return item.widget && item.entry.onOutsidePress; });
  if (wanted == _watchingPresses) return;
  _watchingPresses = wanted;
  if (wanted) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // The application-wide filter sees a press once for every widget it propagates through.
      const auto* press = static_cast<QMouseEvent*>(event);
      // Timestamp and position together identify a press, so outsidePress() runs once for it, not
      // again for each parent it passes through.
      if (watched->isWidgetType() &&
          (press->timestamp() != _lastPressTime || press->globalPosition() != _lastPressPosition)) {
        _lastPressTime = press->timestamp();
        _lastPressPosition = press->globalPosition();
        outsidePress(press->globalPosition());
      }
      break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // An entry shown while the overlay is hidden (it hides with nothing on show) gets no Show event, nor its
    // moves: only these come, and the overlay must show again for it.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      // The application-wide filter also brings these events from unrelated widgets, hence the
      // test for an entry of this overlay.
      if (watched->isWidgetType() && watched->parent() == this && contains(static_cast<QWidget*>(watched)))
        updateMask();
      break;
    default:
      break;
  }
  // The filter just watches; returning false lets the press go on to its target.
  return false;
}

void Overlay::outsidePress(const QPointF& globalPosition) {
  const QPoint point = globalPosition.toPoint();
  const auto inside = [&point](const QWidget* widget) {
    return widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(point);
  };
  // Holds copies of the callbacks, since one that changes the entries would spoil a walk over the
  // list itself.
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> outside;
  for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
    if (!it->widget || !it->entry.onOutsidePress || inside(it->widget)) continue;
    if (std::ranges::any_of(it->entry.tapRegion, [&](const QPointer<QWidget>& w) { return inside(w); })) continue;
    outside.emplace_back(it->widget, it->entry.onOutsidePress);
  }
  // Called after the walk: a callback may close its entry or others.
  for (auto& [widget, callback] : outside) {
    // A deleted entry is skipped. One taken out with remove() still exists until the event loop
    // runs, so its callback must cope with being called after that.
    if (widget) callback();
  }
}

void Overlay::keyPressEvent(QKeyEvent* event) {
  // Ignored first, so the key travels on to the parent unless an entry takes it below.
  event->ignore();
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) return;
  QWidget* focus = QApplication::focusWidget();
  for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
    QWidget* widget = it->widget;
    if (!widget || !it->entry.onEscape || !(focus == widget || widget->isAncestorOf(focus))) continue;
    // Called through a copy, because closing the entry destroys the stored function while it is
    // running. Just the topmost matching entry is asked, even if it answers false.
    if (std::function<bool()> onEscape = it->entry.onEscape; onEscape()) event->accept();
    return;
  }
}

void Overlay::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // An entry deleted or moved elsewhere by its owner leaves the overlay.
  if (event->removed() &&
      std::ranges::any_of(_items, [this](const Item& i) { return !i.widget || i.widget->parent() != this; })) {
    std::erase_if(_items, [this](const Item& i) { return !i.widget || i.widget->parent() != this; });
    updatePressWatch();
    updateMask();
  }
}

// The mask is clipped to the overlay's rectangle, so a new size needs a new mask.
void Overlay::resizeEvent(QResizeEvent*) { updateMask(); }

}  // namespace app
