#pragma once
// The routes of the app's page stack, bottom first, as the observers were told of them: for the parts that
// must know what is open (the settings key, the game menu).
//
//   RouteStack routes;
//   stack.addObserver(&routes);
//   if (routes.top() && routes.top()->isDialog()) return;
#include <vector>

#include "vtt_app/ui/route.h"

namespace app {

class RouteStack : public RouteObserver {
 public:
  const std::vector<Route*>& routes() const { return _routes; }
  Route* top() const { return _routes.empty() ? nullptr : _routes.back(); }

  void didPush(Route& route, Route* previous) override;
  void didPop(Route& route, Route* previous) override;
  void didReplace(Route& newRoute, Route* oldRoute) override;
  void didRemove(Route& route, Route* previous) override;

 private:
  void drop(const Route& route);

  std::vector<Route*> _routes;
};

}  // namespace app
