#include "vtt_app/tabletop/history/table_things.h"

#include <utility>

namespace app {

namespace {

template <class T>
base::Shared<ThingMap<T>> thingsById(std::vector<T> list) {
  ThingMap<T> map;
  for (T& thing : list) {
    const std::string id = thing.id();
    map.put(id, std::move(thing));
  }
  return base::Shared<ThingMap<T>>(std::move(map));
}

}  // namespace

TableThings::TableThings(TableThingsParts parts)
    : _tokens(thingsById(std::move(parts.tokens))),
      _drawings(thingsById(std::move(parts.drawings))),
      _fogRegions(thingsById(parts.fog.regions())),
      _fogEnabled(parts.fog.enabled()),
      _walls(thingsById(std::move(parts.walls))),
      _lights(thingsById(std::move(parts.lights))),
      _spawns(thingsById(std::move(parts.spawns))),
      _grid(std::move(parts.grid)) {}

}  // namespace app
