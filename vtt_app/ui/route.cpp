#include "vtt_app/ui/route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "base/errors.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route_view.h"

namespace app {

Route::Route(std::unique_ptr<QWidget> page, RouteSettings settings)
    : _settings(std::move(settings)), _pendingPage(std::move(page)), _page(_pendingPage.get()) {
  if (!_page) throw base::ArgumentError("page", "must not be empty");
}

Route::~Route() { complete({}); }

bool Route::isActive() const {
  return _stack && !_leaving && std::ranges::find(_stack->routes(), this) != _stack->routes().end();
}

bool Route::isCurrent() const { return _stack && !_leaving && _stack->current() == this; }

bool Route::isFirst() const {
  return _stack && !_leaving && !_stack->routes().empty() && _stack->routes().front() == this;
}

// The task holds the completion, not the route, which may be gone when the waiter resumes.
QCoro::Task<QVariant> Route::result() { return _completion->wait(); }

void Route::complete(const QVariant& result) {
  // Waiters resume from the event loop, never inside the stack change that completed the route.
  if (!_completion->settle(result)) return;
  emit completed(result);
}

Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* view = qobject_cast<const RouteView*>(w)) return &view->route();
  }
  return nullptr;
}

RouteView::RouteView(Route& route, QWidget* parent) : QWidget(parent), _route(route) {
  // The view takes the focus only when given it, so Tab and clicks behave as the page's widgets ask.
  setFocusPolicy(Qt::NoFocus);
  const QString label = route.barrierLabel().isEmpty() ? route.settings().name : route.barrierLabel();
  if (!label.isEmpty()) setAccessibleName(label);
}

void RouteView::setBarrierOpacity(double opacity) {
  if (opacity == _barrierOpacity) return;
  _barrierOpacity = opacity;
  update();
}

bool RouteView::dismissible() const { return _route.isDialog() && _route.barrierDismissible() && _route.isCurrent(); }

void RouteView::rememberFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) _lastFocus = focus;
}

void RouteView::restoreFocus() {
  const auto usable = [this](QWidget* widget) { return widget && isAncestorOf(widget) && widget->isVisible(); };
  if (usable(_lastFocus)) {
    _lastFocus->setFocus(Qt::OtherFocusReason);
  } else if (usable(_route._autofocus)) {
    _route._autofocus->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
}

void RouteView::paintEvent(QPaintEvent*) {
  QColor barrier = _route.barrierColor();
  if (barrier.alpha() == 0 || _barrierOpacity <= 0) return;
  barrier.setAlphaF(barrier.alphaF() * static_cast<float>(std::min(_barrierOpacity, 1.0)));
  QPainter(this).fillRect(rect(), barrier);
}

void RouteView::resizeEvent(QResizeEvent*) {
  if (_route._page) _route._page->setGeometry(rect());
}

void RouteView::mousePressEvent(QMouseEvent* event) {
  if (!_route.isDialog()) {
    event->ignore();
    return;
  }
  // The press reached the view, so no part of the dialog took it; it dismisses only outside the dialog's
  // own widgets (the page's visible children).
  event->accept();
  if (!dismissible() || !_route._page) return;
  const QPoint onPage = _route._page->mapFrom(this, event->position().toPoint());
  for (QObject* child : _route._page->children()) {
    const auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget->isVisible() && widget->geometry().contains(onPage)) return;
  }
  _route.stack()->maybePop();
}

void RouteView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && dismissible()) {
    event->accept();
    _route.stack()->maybePop();
    return;
  }
  event->ignore();
}

bool RouteView::focusNextPrevChild(bool next) {
  // Tab cycles through this route's widgets only: a covered page never takes the focus.
  QWidget* start = QApplication::focusWidget();
  if (!start || !isAncestorOf(start)) start = this;
  QWidget* candidate = start;
  do {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  } while (candidate && candidate != start);
  return true;
}

}  // namespace app
