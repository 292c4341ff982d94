/*
 * Keeps the routes on the stack, bottom first, and apart from them the routes taken off but not
 * yet disposed of. An operation changes these lists, completes the outgoing route with its result,
 * moves the focus and tells the observers last. For a transition, animate() picks the start value
 * and duration, applyFrame() shows one step, and settled() disposes of a leaving route or hides
 * what an arrived one covers. The overlay is kept above the views.
 */
#include "vtt_app/ui/page_stack.h"

#include <QResizeEvent>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/route_view.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

PageStack::PageStack(QWidget* parent) : QWidget(parent) {
  _overlay = new Overlay(this);
  _overlay->setGeometry(rect());
}

PageStack::~PageStack() {
  // No observer hears of the teardown. The lists are emptied before the routes are completed, so
  // code run by a completion finds an empty stack, and nothing is deleted until the last result is
  // handed out.
  _observers.clear();
  std::vector<Route*> all = _routes;
  all.insert(all.end(), _leaving.begin(), _leaving.end());
  _routes.clear();
  _leaving.clear();
  for (Route* route : all) {
    route->_leaving = true;
    route->complete({});
  }
  for (Route* route : all) {
    delete route->_view;
    delete route;
  }
}

PageStack* PageStack::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* stack = qobject_cast<PageStack*>(const_cast<QWidget*>(w))) return stack;
  }
  return nullptr;
}

void PageStack::addObserver(RouteObserver* observer) { _observers.push_back(observer); }

void PageStack::removeObserver(RouteObserver* observer) { std::erase(_observers, observer); }

template <class Call>
void PageStack::notify(Call call) {
  // Walks a copy, so an observer may add or remove observers during the call; the change counts
  // from the next notification.
  for (RouteObserver* observer : std::vector<RouteObserver*>(_observers)) call(*observer);
  emit routesChanged();
}

Route* PageStack::below(const Route& route) const {
  auto it = std::ranges::find(_routes, &route);
  return it == _routes.end() || it == _routes.begin() ? nullptr : *(it - 1);
}

// The route must already be in the list at `index`, because its place among the views is worked
// out from the route above it.
void PageStack::install(Route& route, int index) {
  route.setParent(this);
  route._stack = this;
  auto* view = new RouteView(route, this);
  route._view = view;
  std::unique_ptr<QWidget> page = std::move(route._pendingPage);
  // The view becomes the page's parent before the unique_ptr lets go, so the page has an owner
  // throughout.
  page->setParent(view);
  page.release()->show();
  view->setGeometry(rect());
  // Views stack in route order, under the overlay.
  Route* above = index + 1 < static_cast<int>(_routes.size()) ? _routes[index + 1] : nullptr;
  if (above) {
    view->stackUnder(above->_view);
  } else {
    view->raise();
    _overlay->raise();
  }
  view->show();
}

Route* PageStack::push(std::unique_ptr<Route> owned) {
  if (!owned) throw base::ArgumentError("route", "must not be empty");
  Route& route = *owned;
  Route* previous = current();
  // Done before the new page is installed, as that page may take the focus.
  if (previous) previous->_view->rememberFocus();
  _routes.push_back(owned.release());
  install(route, static_cast<int>(_routes.size()) - 1);
  if (previous) {
    animate(route, 1.0);
  } else {
    // The first route has nothing beneath it to come in over, so it appears at once.
    applyFrame(route, 1.0, false);
    settled(route);
  }
  becameCurrent(&route);
  notify([&](RouteObserver& o) { o.didPush(route, previous); });
  return &route;
}

bool PageStack::pop(const QVariant& result) {
  if (!canPop()) return false;
  Route& route = *_routes.back();
  _routes.pop_back();
  startLeaving(route);
  route.complete(result);
  Route* previous = current();
  // The page below is shown again before it gets the focus back and before this route starts to
  // fade away above it.
  updateVisibility();
  becameCurrent(previous);
  animate(route, 0.0);
  notify([&](RouteObserver& o) { o.didPop(route, previous); });
  return true;
}

bool PageStack::maybePop(const QVariant& result) {
  if (!canPop() || !current()->mayPop()) return false;
  return pop(result);
}

void PageStack::popUntil(const std::function<bool(const Route&)>& keep) {
  while (canPop() && !keep(*current())) pop();
}

void PageStack::popToFirst() {
  popUntil([](const Route& route) { return route.isFirst(); });
}

Route* PageStack::replace(Route& oldRoute, std::unique_ptr<Route> owned) {
  if (!owned) throw base::ArgumentError("route", "must not be empty");
  auto it = std::ranges::find(_routes, &oldRoute);
  if (it == _routes.end()) throw base::StateError("The route to replace is not on this page stack");
  Route& route = *owned;
  const bool wasCurrent = &oldRoute == current();
  const int index = static_cast<int>(it - _routes.begin());
  *it = owned.release();
  install(route, index);
  // A replacement takes its place without a transition, even in the middle of the stack, and so
  // the old route can be disposed of right away.
  applyFrame(route, 1.0, false);
  startLeaving(oldRoute);
  oldRoute.complete({});
  dispose(oldRoute);
  updateVisibility();
  if (wasCurrent) becameCurrent(&route);
  notify([&](RouteObserver& o) { o.didReplace(route, &oldRoute); });
  return &route;
}

Route* PageStack::pushReplacement(std::unique_ptr<Route> owned, const QVariant& result) {
  if (!owned) throw base::ArgumentError("route", "must not be empty");
  if (_routes.empty()) return push(std::move(owned));
  Route& oldRoute = *_routes.back();
  Route& route = *owned;
  _routes.back() = owned.release();
  install(route, static_cast<int>(_routes.size()) - 1);
  startLeaving(oldRoute);
  oldRoute.complete(result);
  // Set before animate(): with a duration of 0 that call settles the route at once, and the old
  // one is disposed of there. Until then the old view stays visible, since updateVisibility()
  // looks only at routes on the stack.
  route._replaces = &oldRoute;  // goes once the new route is shown
  animate(route, 1.0);
  becameCurrent(&route);
  notify([&](RouteObserver& o) { o.didReplace(route, &oldRoute); });
  return &route;
}

void PageStack::removeRoute(Route& route) {
  auto it = std::ranges::find(_routes, &route);
  if (it == _routes.end()) throw base::StateError("The route to remove is not on this page stack");
  const bool wasCurrent = &route == current();
  // Looked up before the erase, after which the route has no place in the list.
  Route* previous = below(route);
  _routes.erase(it);
  startLeaving(route);
  route.complete({});
  dispose(route);
  updateVisibility();
  if (wasCurrent) becameCurrent(current());
  notify([&](RouteObserver& o) { o.didRemove(route, previous); });
}

void PageStack::startLeaving(Route& route) {
  route._leaving = true;
  _leaving.push_back(&route);
  // Presses pass through a view on its way out, so a fading page cannot be clicked.
  route._view->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageStack::animate(Route& route, double target) {
  const bool reduced = BrindleMotion::reduced(this);
  double from = target > 0.5 ? 0.0 : 1.0;
  if (route._animation) {
    // An interrupted transition carries on from where it stands. A route popped at 0.4 on its way
    // in runs back from 0.4 to 0, and with a full reverse time of 300 ms that takes 300 * 0.4 =
    // 120 ms.
    from = route._animation->currentValue().toDouble();
    route._animation->stop();
    route._animation->deleteLater();
    route._animation = nullptr;
  }
  const bool reverse = target < from;
  const int full = reverse ? route.reverseTransitionDuration(reduced) : route.transitionDuration(reduced);
  const int duration = static_cast<int>(std::lround(full * std::fabs(target - from)));
  route._reduced = reduced;
  if (duration <= 0) {
    applyFrame(route, target, reverse);
    settled(route);
    return;
  }
  auto* animation = new QVariantAnimation(&route);
  animation->setStartValue(from);
  animation->setEndValue(target);
  animation->setDuration(duration);
  route._animation = animation;
  connect(animation, &QVariantAnimation::valueChanged, &route,
          [this, &route, reverse](const QVariant& value) { applyFrame(route, value.toDouble(), reverse); });
  connect(animation, &QVariantAnimation::finished, &route, [this, &route, animation] {
    // Only the animation the route currently holds may settle it, not one that has been replaced.
    if (route._animation != animation) return;
    route._animation = nullptr;
    animation->deleteLater();
    settled(route);
  });
  // Puts the start frame in place before the animation's first tick, so the page does not flash up
  // in its final state.
  applyFrame(route, from, reverse);
  animation->start();
}

void PageStack::applyFrame(Route& route, double t, bool reverse) {
  RouteView* view = route._view;
  const TransitionState state{t, reverse, QSizeF(view->size()), route._reduced};
  view->setBarrierOpacity(route.barrierColor().alpha() > 0 ? route.barrierOpacity(state) : 0.0);
  QWidget* page = route._page;
  if (!page) return;
  const TransitionFrame frame = route.frame(state);
  if (frame.isSettled()) {
    // At rest the page is drawn without an effect. The cast leaves a graphics effect of another
    // kind alone.
    if (qobject_cast<TransitionEffect*>(page->graphicsEffect())) page->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<TransitionEffect*>(page->graphicsEffect());
  if (!effect) {
    effect = new TransitionEffect;
    page->setGraphicsEffect(effect);
  }
  effect->setFrame(frame);
}

void PageStack::settled(Route& route) {
  if (route._leaving) {
    dispose(route);
    return;
  }
  if (Route* replaced = route._replaces) {
    route._replaces = nullptr;
    dispose(*replaced);
  }
  updateVisibility();
}

void PageStack::dispose(Route& route) {
  std::erase(_leaving, &route);
  // A route that leaves before it has fully arrived takes the one it was replacing with it. If B
  // replaces A and C then replaces B midway, disposing of B disposes of A too.
  if (Route* replaced = route._replaces) {
    route._replaces = nullptr;
    dispose(*replaced);
  }
  if (route._animation) route._animation->stop();
  route._view->hide();
  route._view->deleteLater();
  // Deleted by the event loop and not here, because replace() and removeRoute() still pass the
  // route to the observers after this.
  route.deleteLater();
}

void PageStack::updateVisibility() {
  // Everything under a settled opaque route is hidden; a route still entering shows what lies beneath.
  bool covered = false;
  // Goes from the top down. With a settled dialog that is not opaque over opaque pages B and A,
  // the dialog and B are shown and A is hidden.
  for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
    Route& route = **it;
    route._view->setVisible(!covered);
    if (route.isOpaque() && !route._animation) covered = true;
  }
}

void PageStack::becameCurrent(Route* route) {
  if (route) route->_view->restoreFocus();
}

void PageStack::resizeEvent(QResizeEvent* event) {
  const QRect area(QPoint(0, 0), event->size());
  for (Route* route : _routes) route->_view->setGeometry(area);
  // Views on their way out are resized as well, so a transition still fills the stack when the
  // window changes size.
  for (Route* route : _leaving) route->_view->setGeometry(area);
  _overlay->setGeometry(area);
}

}  // namespace app
