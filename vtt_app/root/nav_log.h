#pragma once
// Logs every page the user opens or leaves under the tag "nav", so that a report shows how the user got
// where they are: "open settings", "back from settings", "swap to table". Removals are not logged.
//
//   NavLog navLog;
//   stack.addObserver(&navLog);
#include <QString>

#include "vtt_app/ui/route.h"

namespace app {

class NavLog : public RouteObserver {
 public:
  // The route's name; else "table" for a kit page route that descends (the live table), "page" for any
  // other kit page route, "popup" for a dialog route and "screen" for anything else.
  static QString describe(const Route& route);

  void didPush(Route& route, Route* previous) override;
  void didPop(Route& route, Route* previous) override;
  void didReplace(Route& newRoute, Route* oldRoute) override;
  void didRemove(Route&, Route*) override {}
};

}  // namespace app
