/*
 * Ties a callback to an anchor's surroundings: `watch` drops the old scroll connections and window
 * filter before it adds new ones, so calling it again does not report one change twice.
 */
#include "vtt_app/ui/brindle_closes_when_moved.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace app {

BrindleClosesWhenMoved::BrindleClosesWhenMoved(QObject* parent, std::function<void()> onMoved)
    : QObject(parent), _onMoved(std::move(onMoved)) {}

void BrindleClosesWhenMoved::watch(QWidget* anchor) {
  for (const QMetaObject::Connection& connection : _scrolls) disconnect(connection);
  _scrolls.clear();
  if (_window) _window->removeEventFilter(this);
  _window = nullptr;
  if (!anchor) return;
  _window = anchor->window();
  _window->installEventFilter(this);
  // The search starts at the parent, so an anchor that is itself a scroll area does not count, and
  // it ends at the first area found.
  for (QWidget* w = anchor->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        _scrolls.push_back(connect(bar, &QScrollBar::valueChanged, this, [this] { _onMoved(); }));
      break;
    }
  }
}

bool BrindleClosesWhenMoved::eventFilter(QObject* watched, QEvent* event) {
  // A new size, or a move to a screen of another pixel ratio.
  if (watched == _window && (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal))
    _onMoved();
  // The event is only observed; the window still handles it.
  return QObject::eventFilter(watched, event);
}

}  // namespace app
