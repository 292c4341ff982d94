/*
 * Turns page stack events into info lines tagged "nav", with one helper that picks a short word
 * for the route.
 */
#include "vtt_app/root/nav_log.h"

#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_route.h"

namespace app {

// The first match wins, so a route's own name beats its kind: a descending kit route named
// "settings" gives "settings", an unnamed one "table".
QString NavLog::describe(const Route& route) {
  if (!route.settings().name.isEmpty()) return route.settings().name;
  if (const auto* page = qobject_cast<const BrindleRoute*>(&route)) {
    return page->transition() == BrindleTransition::descend ? QStringLiteral("table") : QStringLiteral("page");
  }
  if (route.isDialog()) return QStringLiteral("popup");
  return QStringLiteral("screen");
}

void NavLog::didPush(Route& route, Route*) { AppLog::info(QStringLiteral("nav"), "open " + describe(route)); }

void NavLog::didPop(Route& route, Route*) { AppLog::info(QStringLiteral("nav"), "back from " + describe(route)); }

void NavLog::didReplace(Route& newRoute, Route*) {
  AppLog::info(QStringLiteral("nav"), "swap to " + describe(newRoute));
}

}  // namespace app
