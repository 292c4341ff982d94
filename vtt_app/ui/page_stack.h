#pragma once
// The page stack: the app's one navigator, a stack of pushed routes with no route table. The top route is
// current; a page route hides what lies under it once its transition has ended, a dialog route keeps the
// page under its barrier in sight. Every change runs the route's transition (or, under reduced motion, a
// short fade) and is reported to the observers after it is made. The stack owns an overlay above every
// route for menus, popovers and toasts.
//
//   stack->push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{"settings"}));
//   stack->popUntil([](const Route& r) { return r.settings().name == "campaign"; });
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "vtt_app/ui/route.h"

namespace app {

class Overlay;

class PageStack : public QWidget {
  Q_OBJECT

 public:
  explicit PageStack(QWidget* parent = nullptr);
  ~PageStack() override;

  // The first push shows its page at once; every later one runs the route's entrance.
  Route* push(std::unique_ptr<Route> route);
  // Pops the current route with `result`; the first route is never popped. False when nothing was popped.
  bool pop(const QVariant& result = {});
  // As `pop`, unless the current route's pop guard refuses.
  bool maybePop(const QVariant& result = {});
  // Pops until `keep` holds for the current route or only the first route is left.
  void popUntil(const std::function<bool(const Route&)>& keep);
  void popToFirst();
  // Puts `newRoute` in `oldRoute`'s place without a transition; `oldRoute` completes with no result.
  Route* replace(Route& oldRoute, std::unique_ptr<Route> newRoute);
  // Pushes `newRoute` in place of the current route, which completes with `result` and goes once the new
  // route is shown.
  Route* pushReplacement(std::unique_ptr<Route> newRoute, const QVariant& result = {});
  // Takes `route` off the stack at once, without a transition; it completes with no result.
  void removeRoute(Route& route);

  bool canPop() const { return _routes.size() > 1; }
  const std::vector<Route*>& routes() const { return _routes; }
  Route* current() const { return _routes.empty() ? nullptr : _routes.back(); }

  // Observers must stay alive while they are added; they are told in the order they were added.
  void addObserver(RouteObserver* observer);
  void removeObserver(RouteObserver* observer);

  Overlay* overlay() const { return _overlay; }

  // The stack that holds `widget`, or none.
  static PageStack* of(const QWidget* widget);

 signals:
  void routesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void install(Route& route, int index);
  void animate(Route& route, double target);
  void applyFrame(Route& route, double t, bool reverse);
  void settled(Route& route);
  void dispose(Route& route);
  void startLeaving(Route& route);
  void becameCurrent(Route* route);
  void updateVisibility();
  Route* below(const Route& route) const;
  template <class Call>
  void notify(Call call);

  std::vector<Route*> _routes;   // bottom first
  std::vector<Route*> _leaving;  // popped or replaced, still on screen until their exit ends
  std::vector<RouteObserver*> _observers;
  Overlay* _overlay = nullptr;

  friend class Route;
};

}  // namespace app
