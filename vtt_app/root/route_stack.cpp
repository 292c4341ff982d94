/*
 * Mirrors the page stack in a list of route pointers it doesn't own, updated by the observer
 * calls.
 */
#include "vtt_app/root/route_stack.h"

#include <algorithm>

namespace app {

void RouteStack::didPush(Route& route, Route*) { _routes.push_back(&route); }

void RouteStack::didPop(Route& route, Route*) { drop(route); }

void RouteStack::didReplace(Route& newRoute, Route* oldRoute) {
  // The new route takes the old one's height in the list; if the old one is null or not listed, it
  // goes on top.
  const auto place = std::find(_routes.begin(), _routes.end(), oldRoute);
  if (oldRoute && place != _routes.end()) {
    *place = &newRoute;
  } else {
    _routes.push_back(&newRoute);
  }
}

void RouteStack::didRemove(Route& route, Route*) { drop(route); }

void RouteStack::drop(const Route& route) { std::erase(_routes, &route); }

}  // namespace app
